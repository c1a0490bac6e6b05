// One layer as an XML element ("Layer"): kind, name, flags, opacity, angle,
// position, size, shadow, outline, its word-art or shape record and the
// names of its picture files. Shared by project files and page documents.
#pragma once

#include <memory>
#include <string>

#include "kxuilib/model/layerinfo.h"

namespace slim {
class XmlNode;
}

// Writes l's element under parent; picture and backup name its files ("" for none).
slim::XmlNode* WriteLayerElement(slim::XmlNode* parent, const CLayerInfo& l, int index, const std::u16string& picture,
                                 const std::u16string& backup);
// The slot a slot layer (kind 4) at index of list fills: how many slot layers lie below it; -1 for others.
int SlotIndexOf(const class CLayeredManage& list, int index);
// Attributes and record of a "Layer" element into l (pictures not touched);
// false for a bad element (unknown kind, sizes out of range).
bool ReadLayerElement(const slim::XmlNode* node, CLayerInfo& l);
// A file name inside an archive or work folder that stays where it is put:
// letters, digits, '.', '_', '-', a leading '~' but no leading dot, at most
// 64 characters.
bool IsPlainEntryName(const std::u16string& name);
