#include "build.h"
#include <cstring>
#include <thread>
#include <vector>

namespace {

const std::string kMarker("\x21\x44\x43\x3F", 4);

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = (char)(i * 7 + i / 251);
    return s;
}

std::string Read(const std::string &path)
{
    std::string bytes;
    EXPECT_TRUE(ReadBytes(path, &bytes)) << path;
    return bytes;
}

// A named pipe standing in for a file that fails in the middle of a copy:
// as a source it delivers some bytes and then breaks; as an output it takes
// some bytes and then breaks (it buffers 4096 bytes, so the writer waits for
// the break). Each of its instances serves one connection.
class BreakingPipe {
public:
    BreakingPipe(const std::string &name, bool source, std::string bytes, int instances = 1)
        : name_("\\\\.\\pipe\\" + name)
    {
        for (int i = 0; i < instances; i++) {
            HANDLE pipe = CreateNamedPipeA(name_.c_str(), source ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_DUPLEX,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 65536, source ? 65536 : 4096, 0,
                                           nullptr);
            EXPECT_NE(pipe, INVALID_HANDLE_VALUE);
            threads_.emplace_back([pipe, source, bytes] {
                ConnectNamedPipe(pipe, nullptr);
                DWORD n = 0;
                if (source) {
                    WriteFile(pipe, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
                } else {
                    char buf[600];
                    ReadFile(pipe, buf, sizeof buf, &n, nullptr);
                }
                CloseHandle(pipe);
            });
        }
    }
    ~BreakingPipe()
    {
        // Unblocks an instance that nobody connected to.
        for (size_t i = 0; i < threads_.size(); i++) {
            HANDLE h = CreateFileA(name_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        }
        for (auto &t : threads_) t.join();
    }
    const std::string &path() const { return name_; }

private:
    std::string name_;
    std::vector<std::thread> threads_;
};

} // namespace

TEST(Scrambler, RoundTrips)
{
    ScratchDir dir("scr");
    for (size_t n : {0u, 1u, 3u, 4u, 1023u, 1024u, 1025u, 3000u}) {
        const std::string plain = Pattern(n);
        const std::string src = dir.file("plain.bin"), enc = dir.file("enc.bin"), dec = dir.file("dec.bin");
        ASSERT_TRUE(WriteBytes(src, plain));
        ASSERT_TRUE(EncodeFnBL(src.c_str(), enc.c_str())) << n;
        const std::string scrambled = Read(enc);
        ASSERT_EQ(scrambled.size(), n + 4) << n;
        EXPECT_EQ(scrambled.substr(0, 4), kMarker) << n;
        EXPECT_EQ(IsEncodedFnBL(enc.c_str()), 1) << n;
        EXPECT_EQ(IsEncodedFnBL(src.c_str()), 0) << n;

        // One key stream over the whole file: the key advances by the same
        // step from byte to byte, across block boundaries too.
        if (n >= 3) {
            auto key = [&](size_t i) { return (BYTE)(scrambled[4 + i] ^ plain[i]); };
            BYTE step = (BYTE)(key(1) - key(0));
            EXPECT_NE(step, 0) << n;
            for (size_t i = 1; i < n; i++) ASSERT_EQ((BYTE)(key(i) - key(i - 1)), step) << n << " at " << i;
        }

        ASSERT_TRUE(DecodeFnBL(enc.c_str(), dec.c_str())) << n;
        EXPECT_EQ(Read(dec), plain) << n;

        // Scrambling a scrambled file copies it; restoring a plain file copies it.
        const std::string again = dir.file("again.bin");
        ASSERT_TRUE(EncodeFnBL(enc.c_str(), again.c_str())) << n;
        EXPECT_EQ(Read(again), scrambled) << n;
        ASSERT_TRUE(DecodeFnBL(src.c_str(), again.c_str())) << n;
        EXPECT_EQ(Read(again), plain) << n;
    }
    EXPECT_EQ(IsEncodedFnBL(dir.file("missing.bin").c_str()), -1);

    // A file that only starts like the marker is plain.
    const std::string almost = dir.file("almost.bin");
    ASSERT_TRUE(WriteBytes(almost, kMarker.substr(0, 3)));
    EXPECT_EQ(IsEncodedFnBL(almost.c_str()), 0);
}

TEST(Scrambler, OpenFailures)
{
    ScratchDir dir("scr");
    const std::string src = dir.file("plain.bin"), missing = dir.file("missing.bin");
    ASSERT_TRUE(WriteBytes(src, Pattern(100)));
    {
        // Scrambling shows the system's text with the file name.
        BoxWatch watch;
        EXPECT_FALSE(EncodeFnBL(missing.c_str(), dir.file("out.bin").c_str()));
        EXPECT_FALSE(EncodeFnBL(src.c_str(), dir.file("no\\such\\out.bin").c_str()));
        ASSERT_EQ(watch.seen.size(), 2u) << Describe(watch);
        EXPECT_NE(watch.seen[0].text.find(missing), std::string::npos) << watch.seen[0].text;
        EXPECT_NE(watch.seen[1].text.find("out.bin"), std::string::npos) << watch.seen[1].text;
        EXPECT_FALSE(FileExists(dir.file("out.bin")));
    }
    {
        // Restoring says nothing.
        BoxWatch watch;
        EXPECT_FALSE(DecodeFnBL(missing.c_str(), dir.file("out.bin").c_str()));
        EXPECT_FALSE(DecodeFnBL(src.c_str(), dir.file("no\\such\\out.bin").c_str()));
        // The source is held without sharing, so it cannot be its own output.
        EXPECT_FALSE(DecodeFnBL(src.c_str(), src.c_str()));
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
        EXPECT_EQ(Read(src), Pattern(100));
    }
    {
        // Scrambling a file onto itself would empty it before it is read.
        BoxWatch watch;
        EXPECT_FALSE(EncodeFnBL(src.c_str(), src.c_str()));
        EXPECT_EQ(watch.seen.size(), 1u) << Describe(watch);
        EXPECT_EQ(Read(src), Pattern(100));
    }
}

TEST(Scrambler, FailuresInTheMiddleOfACopy)
{
    ScratchDir dir("scr");
    const std::string out = dir.file("out.bin"), src = dir.file("plain.bin");
    ASSERT_TRUE(WriteBytes(src, Pattern(8000)));

    // A source that breaks after 3000 bytes.
    {
        BreakingPipe pipe("h3_scramble_read_enc", true, Pattern(3000));
        BoxWatch watch;
        EXPECT_FALSE(EncodeFnBL(pipe.path().c_str(), out.c_str()));
        EXPECT_FALSE(FileExists(out));
        ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
        EXPECT_NE(watch.seen[0].text.find(pipe.path()), std::string::npos) << watch.seen[0].text;
    }
    {
        BreakingPipe pipe("h3_scramble_read_dec", true, Pattern(3000));
        ASSERT_TRUE(WriteBytes(out, "an older output"));
        BoxWatch watch;
        EXPECT_FALSE(DecodeFnBL(pipe.path().c_str(), out.c_str()));
        EXPECT_FALSE(FileExists(out));
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    }

    // An output that breaks after 600 bytes. Scrambling first checks that the
    // output is not its source, which takes one connection.
    {
        BreakingPipe pipe("h3_scramble_write_enc", false, "", 2);
        BoxWatch watch;
        EXPECT_FALSE(EncodeFnBL(src.c_str(), pipe.path().c_str()));
        ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
        EXPECT_NE(watch.seen[0].text.find(pipe.path()), std::string::npos) << watch.seen[0].text;
    }
    {
        BreakingPipe pipe("h3_scramble_write_dec", false, "");
        EXPECT_FALSE(DecodeFnBL(src.c_str(), pipe.path().c_str()));
    }
    EXPECT_EQ(Read(src), Pattern(8000));
}
