// Runs Wine's shader assembler (D3DAssemble of d3dcompiler_47.dll) over the shader texts of a file:
// texts separated by lines "----"; prints one line of hex tokens per text, or "ERR" and the
// assembler's message. With --create FILE, each line of hex tokens is given to a Direct3D 9
// device's CreateVertexShader instead ("OK" or "ERR" and the result). With --disassemble FILE,
// each line of hex tokens goes through D3DDisassemble: its listing, then a line "----".
#include <windows.h>
#include <d3d9.h>
#include <d3dcommon.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using DisassembleFn = HRESULT(WINAPI *)(const void *, SIZE_T, UINT, const char *, ID3DBlob **);
using AssembleFn = HRESULT(WINAPI *)(const void *, SIZE_T, const char *, const D3D_SHADER_MACRO *, ID3DInclude *,
                                     UINT, ID3DBlob **, ID3DBlob **);

// Stops at the first word that is not a hex number and returns the tokens before it. A blank line
// gives an empty vector, which both callers answer with E_INVALIDARG instead of calling Direct3D.
std::vector<DWORD> HexTokens(const std::string & line) {
    std::istringstream words(line);
    std::vector<DWORD> tokens;
    unsigned long token = 0;
    // Windows gives unsigned long 32 bits: fffe0200 fits, while a word with nine significant
    // digits fails to extract and ends the list.
    while (words >> std::hex >> token)
        tokens.push_back(DWORD(token));
    return tokens;
}

// Prints one answer per input line, blank lines included, so the n-th answer belongs to the n-th
// line. Returns 2 when no device can be made.
int CreateAll(const char * path) {
    HMODULE lib = LoadLibraryW(L"d3d9.dll");
    using CreateFn = IDirect3D9 *(WINAPI *)(UINT);
    // Found at run time, so a missing library ends in the "no device" message instead of keeping
    // the program from starting. The step through void * avoids the compiler's warning about
    // casting between unlike function types.
    auto create = lib ? reinterpret_cast<CreateFn>(reinterpret_cast<void *>(GetProcAddress(lib, "Direct3DCreate9")))
                      : nullptr;
    IDirect3D9 * d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    // The device needs a window to belong to. STATIC is a class the system registers itself, and
    // without WS_VISIBLE the window stays off the screen.
    HWND window = CreateWindowExW(0, L"STATIC", L"shaders", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                  nullptr, nullptr);
    // For a windowed device, D3DFMT_UNKNOWN takes the display's format and the zero sizes take the
    // window's client area.
    D3DPRESENT_PARAMETERS parameters{};
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    IDirect3DDevice9 * device = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device))) {
        std::fprintf(stderr, "no device\n");
        return 2;
    }
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<DWORD> tokens = HexTokens(line);
        IDirect3DVertexShader9 * shader = nullptr;
        // The call takes no length, and data() of an empty vector may be null, so an empty line is
        // settled before it.
        const HRESULT hr = tokens.empty() ? E_INVALIDARG : device->CreateVertexShader(tokens.data(), &shader);
        if (SUCCEEDED(hr)) {
            shader->Release();
            std::printf("OK\n");
        } else {
            std::printf("ERR %08lx\n", static_cast<unsigned long>(hr));
        }
    }
    device->Release();
    d3d->Release();
    DestroyWindow(window);
    return 0;
}

// Ends each answer with "----", a failed one as well, so that listings of several lines can still
// be matched to their input lines by counting.
int DisassembleAll(const char * path) {
    HMODULE lib = LoadLibraryW(L"d3dcompiler_47.dll");
    auto disassemble = lib ? reinterpret_cast<DisassembleFn>(
                                 reinterpret_cast<void *>(GetProcAddress(lib, "D3DDisassemble")))
                           : nullptr;
    if (!disassemble) {
        std::fprintf(stderr, "no D3DDisassemble\n");
        return 2;
    }
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<DWORD> tokens = HexTokens(line);
        ID3DBlob * text = nullptr;
        // The size is in bytes: three tokens are passed as 12.
        const HRESULT hr = tokens.empty() ? E_INVALIDARG
                                          : disassemble(tokens.data(), tokens.size() * 4, 0, nullptr, &text);
        // The blob's size bounds the print, so the listing does not depend on a terminating zero.
        if (SUCCEEDED(hr) && text)
            std::printf("%.*s\n", int(text->GetBufferSize()), static_cast<const char *>(text->GetBufferPointer()));
        else
            std::printf("ERR %08lx\n", static_cast<unsigned long>(hr));
        std::printf("----\n");
        if (text)
            text->Release();
    }
    return 0;
}

// The exit code is 2 for wrong arguments or a missing library or device, and 0 once the input has
// been gone through, even if texts were rejected; a caller has to look for the ERR lines.
int main(int argc, char ** argv) {
    if (argc == 3 && std::string(argv[1]) == "--create")
        return CreateAll(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--disassemble")
        return DisassembleAll(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: shader_oracle FILE\n");
        return 2;
    }
    HMODULE lib = LoadLibraryW(L"d3dcompiler_47.dll");
    auto assemble = lib ? reinterpret_cast<AssembleFn>(reinterpret_cast<void *>(GetProcAddress(lib, "D3DAssemble")))
                        : nullptr;
    if (!assemble) {
        std::fprintf(stderr, "no D3DAssemble\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    // Starts with one empty text, so lines before the first separator have a place to go. Two
    // separators give three texts, and a separator at the end leaves an empty last one.
    std::vector<std::string> texts(1);
    std::string line;
    while (std::getline(all, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so a longer
        // row of dashes or one with a carriage return separates as well.
        if (line.rfind("----", 0) == 0)
            texts.emplace_back();
        else
            texts.back() += line + "\n";
    }
    for (const std::string & text : texts) {
        ID3DBlob * code = nullptr;
        ID3DBlob * errors = nullptr;
        const HRESULT hr = assemble(text.data(), text.size(), "oracle", nullptr, nullptr, 0, &code, &errors);
        if (FAILED(hr) || !code) {
            std::string message = errors ? std::string(static_cast<const char *>(errors->GetBufferPointer()),
                                                       errors->GetBufferSize())
                                         : std::string();
            // Each text must stay on one output line, and a zero inside the message would cut the
            // %s short, so both become spaces.
            for (char & c : message)
                if (c == '\n' || c == '\r' || c == '\0')
                    c = ' ';
            std::printf("ERR %08lx %s\n", static_cast<unsigned long>(hr), message.c_str());
        } else {
            const auto * tokens = static_cast<const uint32_t *>(code->GetBufferPointer());
            // The size is in bytes and a token takes four, so a blob of 20 bytes prints five
            // words.
            const size_t count = code->GetBufferSize() / 4;
            for (size_t i = 0; i < count; ++i)
                std::printf(i ? " %08x" : "%08x", tokens[i]);
            std::printf("\n");
        }
        // The two blobs are released separately because the assembler can return messages beside
        // the code.
        if (code)
            code->Release();
        if (errors)
            errors->Release();
    }
    return 0;
}
