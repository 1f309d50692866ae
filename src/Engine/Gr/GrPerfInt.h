// Inside the graphics core: the graph object and the counters its modules add to directly.
#pragma once
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrPerf.h"

#include <string>
#include <vector>

class GrPerfGraph : public GrIdObject {
public:
    GrPerfGraph(const wchar_t title[], uint32_t series, const wchar_t * const names[], const uint32_t colours[],
                const float range[2], uint32_t labelCount, const wchar_t * const labels[]);

    std::wstring                 title;
    std::vector<std::wstring>    names;
    std::vector<uint32_t>        colours;
    float                        range[2];
    std::vector<std::wstring>    labels;
    uint32_t                     state = 0xffffffff;
    std::vector<float>           samples;
    // What the back end reads: pointers to the texts above.
    std::vector<const wchar_t *> nameTexts;
    std::vector<const wchar_t *> labelTexts;
};

namespace IGrPerf {

void AddCounter(uint32_t counter, uint32_t value);
void AddSample(GrPerfGraph * graph, const float values[]);
// The slow-blit report's text.
std::string SlowBlitText(const char function[], ImgFormat target, ImgFormat source, uint32_t flags);

} // namespace IGrPerf
