// What the kit keeps in the registry store (layouts, recent files), read and
// written under HKEY_CURRENT_USER; every call reports failure by result.
#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

bool RegReadBinary(const QString& keyPath, const QString& value, QByteArray& out);
bool RegWriteBinary(const QString& keyPath, const QString& value, const QByteArray& data);
bool RegReadString(const QString& keyPath, const QString& value, QString& out);
bool RegWriteString(const QString& keyPath, const QString& value, const QString& text);
bool RegRemoveValue(const QString& keyPath, const QString& value);

}  // namespace qv
