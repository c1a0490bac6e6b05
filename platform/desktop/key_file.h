// Shared pieces of the freedesktop key-file format (desktop entries, action files).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv::desktop {

typedef std::vector<std::pair<std::string, std::string>> KeyValues;

// The text cut at "\n" (a "\r" before it stays); no item for a final break.
std::vector<std::string> SplitLines(const std::string& text);
// String-value escaping: \\ \n \t \r, and \s for a leading blank.
std::string EscapeKeyValue(const std::string& value);
std::string UnescapeKeyValue(const std::string& raw);
// A raw list value split at unescaped ";" and unescaped; empty items dropped.
std::vector<std::string> SplitKeyList(const std::string& raw);
// Items joined with ";" behind each; false when an item is empty or holds ";".
bool JoinKeyList(const std::vector<std::string>& items, std::string* out);
// Raw key=value pairs of one group, in file order (blanks around "=" dropped).
// False when the group is not in the text.
bool ReadKeyGroup(const std::string& text, const std::string& group, KeyValues* out);
// True for a key name the format allows ([A-Za-z0-9-]).
bool IsKeyName(const std::string& key);
// Text without line breaks and other control characters; used for values
// that must stay on one line without escaping (Exec of action files).
bool HasControlChars(const std::string& s);

}  // namespace qv::desktop
