/*
 * Puts a picture on the clipboard and reads it back. Copying sets a plain image for other programs
 * and adds a full dump when selection, transparency or alpha would otherwise be lost. Reading
 * tries the dump first and falls back to the image when the dump cannot be restored.
 */
#include "kxuilib/view/canvas_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <vector>

const char kPrivateClipMime[] = "application/x-rcf-kximage";

bool NeedsPrivateClip(const CxImage& pic) {
  return pic.IsValid() && (pic.SelectionIsValid() || pic.IsTransparent() || pic.AlphaIsValid());
}

bool CopyPictureToClipboard(const CxImage& pic) {
  if (!pic.IsValid()) return false;
  auto* data = new QMimeData;
  QImage img = pic.ToQImage();
  if (!img.isNull()) data->setImageData(img);
  if (NeedsPrivateClip(pic)) {
    QByteArray block(int(pic.DumpSize()), '\0');
    if (block.size() > 0 && pic.Dump(reinterpret_cast<BYTE*>(block.data())) > 0) data->setData(kPrivateClipMime, block);
  }
  // The clipboard takes ownership of data, so it is not deleted here.
  QApplication::clipboard()->setMimeData(data);
  return true;
}

bool ReadPictureFromClipboard(CKXImage& out) {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data) return false;
  if (data->hasFormat(kPrivateClipMime)) {
    QByteArray block = data->data(kPrivateClipMime);
    CKXImage pic;
    if (block.size() > 0 && pic.UnDump(reinterpret_cast<const BYTE*>(block.constData()), DWORD(block.size())) > 0 &&
        pic.IsValid()) {
      // The dump is restored into a local picture first, so out stays untouched when the block is
      // broken.
      out.Transfer(pic);
      return true;
    }
  }
  if (data->hasImage()) {
    QImage img = qvariant_cast<QImage>(data->imageData());
    if (!img.isNull() && out.CreateFromQImage(img)) return true;
  }
  return false;
}

bool IsClipboardPictureThere() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && (data->hasFormat(kPrivateClipMime) || data->hasImage());
}

QSize GetClipboardImageSize() {
  CKXImage pic;
  if (!IsClipboardPictureThere() || !ReadPictureFromClipboard(pic) || !pic.IsValid()) return QSize(0, 0);
  return QSize(int(pic.GetWidth()), int(pic.GetHeight()));
}
