#pragma once
// GBK <-> UTF-8 at the edges of the model (the model keeps GBK bytes).

#include <string>
#include <string_view>

// Bytes that are not valid GBK show as U+FFFD, one per byte, never dropped.
std::string gbkToUtf8(std::string_view gbk);
// Characters with no GBK form become '?'.
std::string utf8ToGbk(std::string_view utf8);
bool isValidUtf8(std::string_view s);
bool isAscii(std::string_view s);
