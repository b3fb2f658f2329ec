// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoopbackHttpServer.h"
#include "RunTestSupport.h"
#include "core/AppNotification+Typed.h"
#include "files/FileAttributeLoader.h"
#include "platform/RequestSpacing.h"
#include "tokens/AttributeResolver.h"
#include "tokens/FileAttribute+add.h"
#include "tokens/FileAttributesWorker.h"
#include "tokens/GPSAddressResolver.h"
#include "tokens/GPSCache.h"
#include "tokens/NominatimGeocoder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace std::chrono_literals;

namespace {

const QByteArray CITY = R"({"address":{"city":"Springfield","country":"Utopia"}})";
const QByteArray NOWHERE = R"({"error":"Unable to geocode"})";

// An address on this machine where nobody listens.
QString closedServer()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port));
}

} // namespace

// Three photos at three positions, a rule that puts the city in front of the
// name, addresses from a loopback geocoder: the preview as the window drives
// it (the rows the table shows ask for their late update), then the rename.
class GPSAddressRunTest : public AttributeRunTest {
protected:
    void SetUp() override
    {
        AttributeRunTest::SetUp();
        FileAttributeLoader::install([](const QUrl& url) {
            const double degrees = 10 + QStringLiteral("abc").indexOf(url.fileName().at(0));
            FileAttributeDictionary attributes;
            AttributeDictionary::add(attributes, "{GPS}.Latitude", "Latitude", degrees + 0.5);
            AttributeDictionary::add(attributes, "{GPS}.LatitudeRef", QStringLiteral("N"));
            AttributeDictionary::add(attributes, "{GPS}.Longitude", "Longitude", degrees + 10.25);
            AttributeDictionary::add(attributes, "{GPS}.LongitudeRef", QStringLiteral("E"));
            return attributes;
        });
        FileAttributesWorker::shared().setRuleUsage([] { return true; });
        listFiles({ QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") });
        setRules({ cityPrefix() });
        TestEnvironment::drainEvents();
    }

    static Transformer cityPrefix()
    {
        Transformer rule = Transformer::newTransformer();
        rule.type = TransformerType::prefix;
        rule.properties.prefixText = TokenString(QList { TokenItem::attribute(QStringLiteral("GPS-AddressCity")), TokenItem::string(QStringLiteral("_")) });
        return rule;
    }

    void useServer(const QString& url, std::chrono::milliseconds timeout = 60s)
    {
        // No second between requests here: the spacing has tests of its own.
        auto geocoder = std::make_shared<NominatimGeocoder>(url, timeout, std::make_shared<RequestSpacing>(Clock::system(), Clock::Duration::zero()));
        AttributeResolver::setGPSAddressResolver(std::make_shared<GPSAddressResolver>(cache, geocoder, 1ms));
    }

    // The preview, then the late updates of every row; the counts it ends with.
    // Nothing cached: every row waits for its address.
    FileValidationResult preview()
    {
        runOnTransformation([](std::stop_token stop) { FileAttributesWorker::shared().preloadAllAttributesNow(stop); });
        return previewWithLateUpdates(3);
    }

    QStringList warnings() const
    {
        QStringList all;
        for (const File& file : fileDataSource->getAllFiles()) {
            EXPECT_TRUE(file.validation.errors.isEmpty()) << file.source.fileInfo->name.toStdString();
            all << QStringList(file.validation.warnings.cbegin(), file.validation.warnings.cend()).join(';');
        }
        return all;
    }
    // What the run and the preview said: notices that hold nothing back.
    QStringList alerts() const
    {
        EXPECT_TRUE(delegate->warnings.empty()) << "no modal alert";
        QStringList texts;
        for (const auto& [message, informative] : delegate->notices)
            texts << message + QLatin1Char('|') + informative;
        return texts;
    }


    GPSCache cache;
};

TEST_F(GPSAddressRunTest, WithNothingCachedThePreviewEndsValidatedWhenTheAddressesArrive)
{
    LoopbackHttpServer server({ { 200, CITY } });
    useServer(server.baseUrl());
    const FileValidationResult counts = preview();
    EXPECT_EQ(newNames(), QStringList({ "Springfield_a.jpg", "Springfield_b.jpg", "Springfield_c.jpg" }));
    EXPECT_EQ(counts.renameCount, 3) << "the count and the Rename button follow the addresses";
    EXPECT_EQ(counts.errorCount, 0);
    EXPECT_EQ(warnings(), QStringList({ "", "", "" }));
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(GPSAddressRunTest, OneUnresolvablePositionLeavesOnlyItsAddressEmpty)
{
    const QString inPreview = "The geocode request yielded no result. (error code 8)|The new names in the list are shown without GPS "
                              "Address information. Rename asks for it again.";
    const QString told = "The geocode request yielded no result. (error code 8)|The rest of the files will be renamed without GPS Address information.";
    // In file order; the rename run asks again for the position that failed.
    LoopbackHttpServer server({ { 200, CITY }, { 200, NOWHERE }, { 200, CITY }, { 200, NOWHERE } });
    useServer(server.baseUrl());
    const FileValidationResult counts = preview();
    EXPECT_EQ(newNames(), QStringList({ "Springfield_a.jpg", "_b.jpg", "Springfield_c.jpg" }));
    EXPECT_EQ(counts.renameCount, 3);
    EXPECT_EQ(counts.errorCount, 0);
    EXPECT_EQ(warnings(), QStringList({ "", "No GPS Address: The geocode request yielded no result. (error code 8)", "" }));
    EXPECT_EQ(alerts(), QStringList { inPreview });

    // Said before the rest is renamed, not after.
    QStringList onDiskWhenTold;
    delegate->onNotice = [&](const QString&) {
        if (onDiskWhenTold.isEmpty())
            onDiskWhenTold = entries();
    };
    runRename();
    EXPECT_EQ(onDiskWhenTold, QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
    EXPECT_EQ(storedNames(), QStringList({ "Springfield_a.jpg", "_b.jpg", "Springfield_c.jpg" })) << "the rest is renamed, as the alert says";
    EXPECT_EQ(entries(), QStringList({ "Springfield_a.jpg", "Springfield_c.jpg", "_b.jpg" }));
    const QString outcome = "The geocode request yielded no result. (error code 8)|Renamed 3 files. The GPS Address information "
                            "that could not be retrieved is left out of the new names.";
    EXPECT_EQ(alerts(), QStringList({ inPreview, told, outcome })) << "said once in the preview, once in the run, and what it did";
}

TEST_F(GPSAddressRunTest, WithoutAServerTheNamesGoOnWithoutAddresses)
{
    useServer(closedServer());
    const FileValidationResult counts = preview();
    EXPECT_EQ(newNames(), QStringList({ "_a.jpg", "_b.jpg", "_c.jpg" }));
    EXPECT_EQ(counts.renameCount, 3);
    const QString why = "No GPS Address: The network was unavailable or a network error occurred. (error code 2)";
    EXPECT_EQ(warnings(), QStringList({ why, why, why }));
    ASSERT_EQ(alerts().size(), 1) << "said once, not for every file";
    EXPECT_TRUE(alerts().first().startsWith("The network was unavailable or a network error occurred. (error code 2)|This may be only temporary."));

    runRename();
    EXPECT_EQ(storedNames(), QStringList({ "_a.jpg", "_b.jpg", "_c.jpg" }));
    ASSERT_EQ(alerts().size(), 3);
    EXPECT_TRUE(alerts().last().endsWith("|Renamed 3 files. The GPS Address information that could not be retrieved is left out of the new names."));
}

// The preview could not find the addresses; by the rename the service answers.
// The run renames nothing to names the table never showed: it shows them, and
// the next rename uses them.
TEST_F(GPSAddressRunTest, AddressesFoundOnlyByTheRenameAreShownBeforeAnythingIsRenamed)
{
    const struct {
        const char* name;
        QList<LoopbackHttpServer::Answer> answers; // the rename's answers, in file order
        QStringList shown;                         // the table after the first rename
        QStringList renamed;                       // the disk after the second
    } cases[] = {
        { "all found", { { 200, CITY } }, { "Springfield_a.jpg", "Springfield_b.jpg", "Springfield_c.jpg" },
            { "Springfield_a.jpg", "Springfield_b.jpg", "Springfield_c.jpg" } },
        { "one found", { { 200, NOWHERE }, { 200, CITY }, { 200, NOWHERE } }, { "_a.jpg", "Springfield_b.jpg", "_c.jpg" },
            { "Springfield_b.jpg", "_a.jpg", "_c.jpg" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->notices.clear();
        cache.clear();
        for (const QString& name : entries())
            QFile::remove(path(name));
        listFiles({ QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") });
        TestEnvironment::drainEvents();

        QList<LoopbackHttpServer::Answer> answers { { 200, NOWHERE }, { 200, NOWHERE }, { 200, NOWHERE } };
        answers << c.answers;
        LoopbackHttpServer server(answers);
        useServer(server.baseUrl());
        preview();
        ASSERT_EQ(newNames(), QStringList({ "_a.jpg", "_b.jpg", "_c.jpg" }));

        runRename();
        EXPECT_EQ(entries(), QStringList({ "a.jpg", "b.jpg", "c.jpg" })) << "nothing renamed";
        EXPECT_EQ(newNames(), c.shown) << "the table shows what the next rename does";
        ASSERT_FALSE(alerts().isEmpty());
        EXPECT_EQ(alerts().last(), QString("GPS Address information was found after the preview.|The list now shows %1 with it. "
                                           "Nothing was renamed: check the new names, then rename again.")
                                       .arg(c.shown.filter("Springfield").size() == 1 ? "1 new name" : "3 new names"));
        EXPECT_TRUE(delegate->partialCompletions.empty());

        runRename();
        EXPECT_EQ(entries(), c.renamed);
        EXPECT_EQ(storedNames(), c.shown);
    }
}

// A server that takes the connection and never answers: one time-out a run,
// not one for every position, and the notice ends saying what became of the
// files, whether the run renamed them or was stopped.
TEST_F(GPSAddressRunTest, AServerThatNeverAnswersIsWaitedForOnceARun)
{
    LoopbackHttpServer::Answer silence;
    silence.silent = true;
    LoopbackHttpServer server({ silence });
    useServer(server.baseUrl(), 200ms);
    const QString timedOut = "GPS Address retrieval timed out. (error code 99)";
    const QString why = "No GPS Address: " + timedOut;
    const QString rest = "The rest of the files will be renamed without GPS Address information.";

    preview();
    EXPECT_EQ(server.requests().size(), 1) << "the three positions wait for one time-out";
    EXPECT_EQ(newNames(), QStringList({ "_a.jpg", "_b.jpg", "_c.jpg" }));
    EXPECT_EQ(warnings(), QStringList({ why, why, why }));
    EXPECT_EQ(alerts(), QStringList { timedOut + "|The new names in the list are shown without GPS Address information. Rename asks for it again." });

    // Abort as soon as the run says addresses are left out.
    delegate->notices.clear();
    std::stop_source stop;
    delegate->onNotice = [&](const QString&) { stop.request_stop(); };
    runRename(stop);
    delegate->onNotice = {};
    EXPECT_EQ(server.requests().size(), 2) << "a new run asks once again";
    EXPECT_EQ(entries(), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
    EXPECT_EQ(alerts(), QStringList({ timedOut + "|" + rest, timedOut + "|Renaming was stopped. No file was renamed." }));

    delegate->notices.clear();
    runRename();
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(entries(), QStringList({ "_a.jpg", "_b.jpg", "_c.jpg" }));
    EXPECT_EQ(alerts(), QStringList({ timedOut + "|" + rest,
                            timedOut + "|Renamed 3 files. The GPS Address information that could not be retrieved is left out of the new names." }));
}
