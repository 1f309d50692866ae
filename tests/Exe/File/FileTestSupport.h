// Helpers of the file-layer tests: a temporary folder, archives opened in it, and calls into
// the container under the file layer's lock.
#pragma once
#include "Exe/ExeFileInternal.h"
#include "../ExeTestSupport.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Gives each test a temporary folder and short calls for writing, reading and inspecting archive
// streams. OpenArchive and Close bracket a session, and the stream helpers in between pair each
// open or write with its release. Those helpers are public and static so that tests without this
// fixture can use them too. Text and Noise supply repeatable contents.
class FileLayerTest : public ::testing::Test {
protected:
    // Runs before m_temp is destroyed, so no file work is pending when the folder goes.
    ~FileLayerTest() override { ExeFileWaitIdle(); }

    std::wstring Path(const std::wstring & name) const { return m_temp.Path(name); }
    void Put(const std::wstring & name, const std::string & bytes) const { m_temp.Put(name, bytes); }
    std::string Get(const std::wstring & name) const { return m_temp.Get(name); }

    CExeFile * OpenArchive(const std::wstring & name, uint32_t flags = FILE_OPEN_READ | FILE_OPEN_WRITE) const {
        uint32_t error = 99;
        CExeFile * file = ExeFileOpenArchive(Path(name).c_str(), flags, &error, nullptr);
        // EXPECT, because ASSERT cannot be used in a function that returns a value; after a
        // failure the caller gets null.
        EXPECT_NE(file, nullptr) << "error " << error;
        return file;
    }

public:
    // Releases and waits until the last commit and the close have happened.
    static void Close(CExeFile * file) {
        ExeFileArchiveRelease(file);
        ExeFileWaitIdle();
    }

    static void WriteStream(CExeFile * file, uint32_t id, uint8_t stream, const std::string & bytes,
                            uint32_t flags = 0) {
        bool opened = false;
        ExeFileStreamWrite(file, id, stream, bytes.data(), uint32_t(bytes.size()), flags, &opened);
        ExeFileStreamRelease(file, id, stream, &opened);
    }

    // The stream's bytes, or "(missing)".
    static std::string ReadStream(CExeFile * file, uint32_t id, uint8_t stream = 0) {
        bool opened = false;
        if (!ExeFileStreamOpen(file, id, stream, FILE_OPEN_READ, &opened))
            return "(missing)";
        uint32_t size = 0;
        const uint8_t * bytes = ExeFileStreamRead(file, id, stream, &size);
        std::string text(reinterpret_cast<const char *>(bytes), size);
        // Read data carries a zero byte behind its last one, not counted in `size`; this holds for
        // empty results too.
        EXPECT_EQ(bytes[size], 0);
        ExeFileFreeData(bytes);
        ExeFileStreamRelease(file, id, stream, &opened);
        return text;
    }

    struct StreamInfo {
        bool exists;
        uint32_t size;
        uint32_t trailerLength;
    };
    static StreamInfo Info(CExeFile * file, uint32_t id, uint8_t stream = 0) {
        // ExeArchiveGetStreamInfo is a direct container call, so the lock is taken here.
        COsLock hold(IExeFile::s_lock);
        StreamInfo info{};
        uint32_t index = 0;
        info.exists = ExeArchiveGetStreamInfo(file->archive, id, stream, &index, &info.size, &info.trailerLength);
        return info;
    }

    // Bytes that compress well, or not at all.
    static std::string Text(size_t size, uint32_t seed = 1) {
        // The generator's sequence is fixed by the standard, so the same size and seed give the
        // same text and tests can rebuild it instead of keeping a copy.
        std::mt19937 random(seed);
        const char * words[] = {"archive ", "stream ", "commit ", "table ", "block "};
        std::string text;
        while (text.size() < size)
            text += words[random() % 5];
        // Whole words overshoot, so the last is cut to the exact size.
        text.resize(size);
        return text;
    }
    static std::string Noise(size_t size, uint32_t seed = 1) {
        std::mt19937 random(seed);
        std::string bytes(size, '\0');
        for (char & c : bytes)
            c = char(random());
        return bytes;
    }

protected:
    CTestFolder m_temp{"ovexefile-"};
};
