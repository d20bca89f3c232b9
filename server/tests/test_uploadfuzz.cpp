// Broken uploads of every kind against the server with its real request
// handling: a few rounds of the upload fuzz under a fixed seed (the
// benchmark folder's tool runs thousands).
#include "serverfixture.h"
#include "uploadfuzz.h"
#include "tqlib.h"

class UploadsFuzzed : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        UsePassThroughFile("");  // the real request handling
        PutSetting("SYSTEM DATA", "Directory", store_.path().c_str());
    }
};

// Every upload is answered; a refused one leaves the stored file (and the
// history it would have joined) as it was, a taken one leaves it well
// formed; no temporary or staging file stays; the server serves afterwards.
TEST_F(UploadsFuzzed, EveryUploadAnsweredNothingBroken)
{
    ASSERT_TRUE(Start());
    UploadFuzz fuzz(storeDir_, port_);
    std::string error;
    ASSERT_TRUE(fuzz.Prepare(&error)) << error;
    UploadFuzzReport report;
    fuzz.Run(20261215, 4, &report);
    for (const std::string &f : report.findings) ADD_FAILURE() << f;
    EXPECT_GT(report.answeredEx, 0) << "no mutation was refused";
    EXPECT_EQ(report.uploads, report.answeredOk + report.answeredEx);
}
