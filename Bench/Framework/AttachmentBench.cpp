// A 20 MiB attachment of a bill, over 127.0.0.1 to the server program's
// data module on a copy of the demo profile, through the built qzSystem.so
// and qzBillActions.so, logged in as 张三; beside its yardstick in the
// same run:
//
//   UploadAttachment     a new attachment made from a local file: the
//                        file read, the row built and applied through the
//                        bill module's attachment adapter (UpdateData); the
//                        row is deleted again untimed
//   DownloadAttachment   the stored file read through GetBillAttachment and
//                        written to a local file
//   EchoSameBytes        the yardstick: the same 20 MiB sent to a plain TCP
//                        echo and read back in one round trip, the bytes an
//                        upload and a download move together

#include "ClerkClient.h"
#include "TcpEcho.h"

#include "Actions/qzAttachment.h"
#include "Actions/qzBillActionBase.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillIntf.h"
#include "qzClientClasses.h"

#include <QtCore/QFile>

#include <unistd.h>

namespace {

constexpr qint64 kFileSize = 20 * 1024 * 1024;

// A bill screen reduced to what the attachments use: the bill's id and
// its data object, whose attachment adapter the bill module gives.
class AttachmentScreen : public TqzBillActionBase
{
public:
    AttachmentScreen()
    {
        BillDataObject = new TqzBillDataObject(this);
        BillDataObject->setParent(this);
        BillId = 1;
    }
    void OpenBill(qint64, bool) override {}
};

struct Client
{
    ClerkClient clerk{nullptr, nullptr, [](ClerkClient &c, const QString &) {
                          TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("qzBillActions.so")),
                                                c.program.filePath(QStringLiteral("qzBillActions.so")));
                      }};
    AttachmentScreen screen;
    TqzAttachmentController controller{&screen};
    QString upload;
    QString download;

    Client()
    {
        clerk.host.LoadModule(clerk.program.filePath(QStringLiteral("qzBillActions.so")));
        if (!Framework()->GetBillSupportInterface())
            qFatal("the bill module did not load");
        ClientConfig()->UserId = kClerk;
        upload = clerk.program.filePath(QStringLiteral("scan.pdf"));
        download = clerk.program.filePath(QStringLiteral("scan-copy.pdf"));
        QFile file(upload);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("no file to upload");
        QByteArray block(1024 * 1024, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 2654435761u) >> 24); // barely compressible
        for (qint64 written = 0; written < kFileSize; written += block.size())
            file.write(block);
    }
};

std::unique_ptr<Client> theClient;

void BM_UploadAttachment(benchmark::State &state)
{
    Client &c = *theClient;
    IqzBillSupport *support = Framework()->GetBillSupportInterface();
    for (auto _ : state) {
        TqzEmptyAttachmentItem item(nullptr, c.upload, &c.controller);
        state.PauseTiming();
        support->AttachmentControl(1, item.Id, 0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_UploadAttachment)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadAttachment(benchmark::State &state)
{
    Client &c = *theClient;
    TqzEmptyAttachmentItem stored(nullptr, c.upload, &c.controller);
    for (auto _ : state)
        stored.DownloadFile(c.download);
    if (QFile(c.download).size() != kFileSize)
        state.SkipWithError("the download is not the file");
    state.SetBytesProcessed(state.iterations() * kFileSize);
    Framework()->GetBillSupportInterface()->AttachmentControl(1, stored.Id, 0);
}
BENCHMARK(BM_DownloadAttachment)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EchoSameBytes(benchmark::State &state)
{
    static TestSupport::TcpEcho echo{int(kFileSize)};
    const int socket = echo.Connect();
    std::vector<char> buffer(size_t(kFileSize), 'x');
    for (auto _ : state)
        if (!echo.RoundTrip(socket, buffer))
            state.SkipWithError("the echo went away");
    ::close(socket);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_EchoSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
