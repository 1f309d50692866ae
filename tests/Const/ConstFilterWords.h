// A word of the built-in chat filter's list for the tests of what filters chat lines.
#pragma once
#include "Const/ConstFilterChat.h"

#include <string>
#include <vector>

// A word of the built-in list that is censored as a whole word at the strictest level, in plain
// lower-case letters.
inline std::wstring ConstFilterListedWord() {
    struct Step {
        uint32_t node;
        std::wstring word;
    };
    std::vector<Step> stack;
    for (uint32_t i = CONST_FILTER_ROOT_CHILDREN; i-- > 0;)
        stack.push_back({i, {}});
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        const ConstFilterNode & node = IConst::FILTER_NODES[step.node];
        if (node.ch < L'a' || node.ch > L'z')
            continue;
        const std::wstring word = step.word + wchar_t(node.ch);
        if (node.action[2] == CONST_FILTER_WHOLE_WORD)
            return word;
        for (uint32_t k = node.childCount; k-- > 0;)
            stack.push_back({uint32_t(node.firstChild + k), word});
    }
    return {};
}
