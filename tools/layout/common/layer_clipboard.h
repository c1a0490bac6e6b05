// "Cut" and "Copy" of a layout tool's current layer: its picture on the
// suite's clipboard (the image, and the private block when the picture has a
// selection, a transparent colour or alpha).
#pragma once

class CLayeredViewWnd;

// False when the view has no current picture, or when the clipboard refused
// it ("Unable to set clipboard data" was shown): a Cut then deletes nothing.
bool CopyLayerToClipboard(CLayeredViewWnd* view);
