// The check tools' input: a text as hexadecimal UTF-16 units, four digits each.
#pragma once
#include <string>

inline std::wstring ToolTextFromHex(const std::string & hex) {
    std::wstring text;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4)
        text += wchar_t(std::stoul(hex.substr(i, 4), nullptr, 16));
    return text;
}
