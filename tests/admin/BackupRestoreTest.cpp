// Backing up and restoring practices on both engines: a consistent snapshot while another
// connection writes, refusals that change nothing, replacing a practice, and the retention.

#include "EngineFixture.h"

#include "BackupManifest.h"
#include "Clock.h"
#include "Connection.h"
#include "DataConnector.h"
#include "DatabaseCopy.h"
#include "DataError.h"
#include "PracticeBackup.h"
#include "PracticeDatabase.h"
#include "PracticeRestore.h"
#include "PracticeStore.h"
#include "PracticeVerification.h"
#include "SampleGenerator.h"
#include "TcpQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

// Runs once per engine. Each test gets its own temporary folder and its own schema prefix, so
// concurrent runs against one PostgreSQL server do not see each other's practices.
class BackupRestoreTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        // TearDown checks the same condition and returns early, so a skipped PostgreSQL test never
        // connects to the server.
        if (isPostgres() && postgresConninfo().isEmpty())
            GTEST_SKIP() << "PostgreSQL is not configured: set TOLLMARK_TEST_PG (scripts/test.sh does)";
        ASSERT_TRUE(m_dir.isValid());
        PracticeDatabase::registerProcedures();
        static std::atomic<int> counter{0};
        // The process id keeps processes that share a server apart, and the counter keeps tests
        // within a process apart. For example, process 4711 running its third test gets the prefix
        // bk4711_3_.
        m_prefix = QStringLiteral("bk%1_%2_").arg(::getpid()).arg(++counter);
        store = std::make_unique<PracticeStore>(isPostgres() ? ServerType::Remote : ServerType::Local,
                                                isPostgres() ? postgresConninfo() : QString(), m_prefix);
        // Created up front because PracticeBackup::run refuses a backup folder that does not
        // exist, as the refusal test shows.
        QDir().mkpath(backups());
    }

    void TearDown() override
    {
        // SQLite practices live inside m_dir and go with it. Only PostgreSQL schemas need dropping
        // by hand.
        if (!isPostgres() || postgresConninfo().isEmpty())
            return;
        try {
            auto admin = Connection::openPostgres(postgresConninfo(), QStringLiteral("public"), true);
            TcpQuery q(*admin);
            // The prefix plus % matches every schema this test created, including any schemas set
            // aside or used for restores.
            q.setSql(QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname LIKE ?"));
            q.addParam(m_prefix + u'%');
            q.open();
            QStringList schemas;
            for (; !q.eof(); q.next())
                schemas << q.value(0).toString();
            // Every name is read before the first drop, so no schema is dropped while the query
            // over pg_namespace is still being read.
            for (const QString& s : schemas)
                admin->execDirect(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(quoteIdent(s)));
        } catch (const DataError& e) {
            // A failure is reported rather than rethrown, so TearDown itself never throws.
            ADD_FAILURE() << "dropping the test schemas failed: " << e.what();
        }
    }

    bool isPostgres() const { return GetParam() == TestEngine::Postgres; }
    QString path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    QString backups() const { return path(QStringLiteral("Backups")); }

    // A small generated practice in a folder of the test's own.
    QString makePractice(const QString& name, int patients = 12)
    {
        const QString folder = path(name);
        // Passing true lets the store make the practice; create builds the tables before the
        // generator fills them.
        auto c = store->openPractice(folder, true);
        PracticeDatabase(*c).create();
        SampleGenerator(7, patients).generate(*c);
        return folder;
    }
    // Passing false opens a practice that already exists.
    std::unique_ptr<Connection> open(const QString& folder) { return store->openPractice(folder, false); }
    static std::int64_t count(Connection& c, const QString& table)
    {
        return TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
    static void addLogRow(Connection& c, const QString& note)
    {
        TcpQuery::exec(c, QStringLiteral("INSERT INTO KVLIO ([User], [In Out], [Successful], [Note]) VALUES (?, ?, ?, ?)"),
                       {QStringLiteral("TEST"), QStringLiteral("In"), true, note});
    }
    // Another workstation writing pairs of rows, each pair in one transaction, until `stop`; with
    // `pauseMs`, that many milliseconds between its transactions.
    std::thread pairWriter(const QString& folder, std::atomic<bool>& stop, std::atomic<int>& pairs,
                           std::atomic<int>* pauseMs = nullptr)
    {
        // stop and pairs are captured by reference. The caller must keep them alive, set stop and
        // join the thread before they go out of scope, as each test does.
        return std::thread([this, folder, &stop, &pairs, pauseMs] {
            // The thread has its own connection, like a second workstation, so its transactions
            // are separate from the backup's.
            auto c = open(folder);
            while (!stop) {
                Transaction tx(*c);
                addLogRow(*c, QStringLiteral("first"));
                TcpQuery::exec(*c, QStringLiteral("INSERT INTO KVPSW ([User], [Password], [Active]) VALUES (?, ?, ?)"),
                               {QStringLiteral("TEST"), QStringLiteral("x"), false});
                // pairs grows only after the commit, so it counts committed pairs and never a
                // half-written one.
                tx.commit();
                ++pairs;
                // The pause is reloaded on every pass, so the caller can change it while the
                // writer runs.
                if (const int ms = pauseMs ? pauseMs->load() : 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            }
        });
    }
    // Returns an empty string when the step succeeds. Only BackupError is caught; any other
    // exception escapes to the test.
    static QString errorOf(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const BackupError& e) {
            return e.text();
        }
        return {};
    }
    // The manifest's JSON changed by `edit`, written back.
    static void editManifest(const QString& manifest, const std::function<void(QJsonObject&)>& edit)
    {
        QFile f(manifest);
        // An ASSERT inside this void helper only leaves the helper, so the calling test continues.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        // The file is closed before being reopened with Truncate, because the JSON must be fully
        // read before the file is emptied.
        f.close();
        edit(o);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(o).toJson());
    }

    // The pinned clock changes only when a test calls advanceSeconds, so creation times and backup
    // names are predictable.
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(18, 30))};
    std::unique_ptr<PracticeStore> store;

private:
    QTemporaryDir m_dir;
    QString m_prefix;
};

TEST_P(BackupRestoreTest, BackupWhileAnotherConnectionWritesIsOneMomentAndRestoresClean)
{
    const QString folder = makePractice(QStringLiteral("Live"));

    // Another workstation writes pairs of rows, each pair in one transaction, all through the
    // backup: a copy of one moment holds both rows of every pair or neither.
    std::atomic<bool> stop{false};
    std::atomic<int> pairs{0};
    // The backup starts only after five pairs have committed, so it runs while the writer is busy.
    std::thread writer = pairWriter(folder, stop, pairs);
    while (pairs < 5)
        std::this_thread::yield();
    BackupManifest made;
    QString failure;
    // The failure is caught instead of letting it escape. An exception leaving the test with the
    // writer thread still joinable would destroy a joinable std::thread, which terminates the
    // program.
    try {
        made = PracticeBackup(*store, clock).run(folder, backups(), 0, QStringLiteral("Live Clinic"));
    } catch (const BackupError& e) {
        failure = e.text();
    }
    const int before = pairs;
    // Five more pairs after the backup make the live count certainly larger than any count the
    // copy could hold.
    while (pairs < before + 5)
        std::this_thread::yield();
    stop = true;
    writer.join();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    EXPECT_EQ(made.practiceName, QStringLiteral("Live Clinic"));
    EXPECT_EQ(made.dataVersion, PracticeDatabase::CurrentDataVersion);
    EXPECT_EQ(made.created, clock.now());
    EXPECT_GT(made.rowCount(QStringLiteral("KVTRN")), 0);
    // Equal KVLIO and KVPSW counts mean no pair was split by the copy.
    EXPECT_EQ(made.rowCount(QStringLiteral("KVLIO")), made.rowCount(QStringLiteral("KVPSW")));
    EXPECT_GE(made.rowCount(QStringLiteral("KVLIO")), 5);
    // At least five pairs but fewer than the final total means the copy shows a moment during the
    // writes, not before or after them.
    EXPECT_LT(made.rowCount(QStringLiteral("KVLIO")), pairs.load());
    // The name is built from the practice name, with its space turned into an underscore, followed
    // by the pinned clock's date and time.
    EXPECT_TRUE(QFileInfo(made.manifestPath).fileName().startsWith(QStringLiteral("Live_Clinic-20261212-183000")));

    // The restored copy holds what the manifest counted, and passes the practice check.
    PracticeRestore restore(*store);
    // inspect reads the manifest back from disk. The digest it reports must equal the one written
    // at backup time.
    const BackupManifest read = restore.inspect(made.manifestPath);
    EXPECT_EQ(read.sha256, made.sha256);
    const QString copy = path(QStringLiteral("Copy"));
    // ASSERT_EQ against an empty string prints the restore's message when it fails.
    ASSERT_EQ(errorOf([&] { restore.restoreInto(read, copy); }), QString());
    auto c = open(copy);
    // Every table the manifest counted must hold exactly that many rows in the restored copy.
    for (const auto& [table, rows] : made.rowCounts)
        EXPECT_EQ(count(*c, table), rows) << table.toStdString();
    EXPECT_EQ(practiceCheckProblems(*c), QStringList());
    // The live practice holds every committed pair: its KVLIO count equals pairs.
    EXPECT_EQ(count(*open(folder), QStringLiteral("KVLIO")), pairs.load());
}

// On SQLite the file is copied whole under a read transaction when the moment can be pinned, page
// by page otherwise. With another workstation writing pairs of rows at short intervals, each copy,
// whichever way it was made, holds one moment; both ways are taken over the series.
TEST_P(BackupRestoreTest, EachWayOfCopyingTheFileHoldsOneMomentWhileAnotherWorkstationWrites)
{
    if (isPostgres())
        GTEST_SKIP() << "the file copy is SQLite's";
    const QString folder = makePractice(QStringLiteral("Live"));
    // The live SQLite file is copied directly, outside PracticeBackup.
    const QString file = QDir(folder).filePath(PracticeDatabaseFile);
    std::atomic<bool> stop{false};
    std::atomic<int> pairs{0};
    std::atomic<int> pause{2};   // milliseconds between the writer's transactions; 0: no pause
    std::thread writer = pairWriter(folder, stop, pairs, &pause);
    bool wholeFile = false, pageByPage = false;
    // 24 copies are made. The loop stops early at the first failure so the writer can still be
    // stopped.
    for (int i = 0; i < 24 && !HasFailure(); ++i) {
        // Every third copy (i equal to 2, 5, 8 and so on), so 8 of the 24, is made with no pause
        // between the writer's transactions.
        pause = i % 3 == 2 ? 0 : 2;   // a writer without pauses leaves no moment to pin
        const QString copy = path(QStringLiteral("copy%1.db").arg(i));
        try {
            (DatabaseCopy::sqliteOnlineBackup(file, copy) == DatabaseCopy::CopyMethod::WholeFile ? wholeFile : pageByPage) = true;
        } catch (const DataError& e) {
            ADD_FAILURE() << e.what();
            // Breaking out, instead of returning, still reaches the stop and join below.
            break;
        }
        auto c = Connection::openSqlite(copy, false);
        // The copy must be a sound database and hold no half pair, whichever method made it.
        EXPECT_EQ(TcpQuery::scalar(*c, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(count(*c, QStringLiteral("KVLIO")), count(*c, QStringLiteral("KVPSW")));
    }
    stop = true;
    writer.join();
    // Both flags must be set: the series must have exercised both copy methods.
    EXPECT_TRUE(wholeFile);
    EXPECT_TRUE(pageByPage);
}

TEST_P(BackupRestoreTest, BadBackupsAndTargetsAreRefusedAndNothingIsWritten)
{
    const QString folder = makePractice(QStringLiteral("Live"), 4);
    PracticeBackup backup(*store, clock);
    // A backup folder that does not exist is refused, and the next check shows it is not created
    // either.
    EXPECT_EQ(errorOf([&] { backup.run(folder, path(QStringLiteral("Nowhere")), 0); }),
              QStringLiteral("The backup folder %1 does not exist.").arg(QDir::toNativeSeparators(path(QStringLiteral("Nowhere")))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Nowhere"))));

    // The intact data bytes are kept so each case below can start from an undamaged backup.
    const BackupManifest good = backup.run(folder, backups(), 0);
    QByteArray data;
    {
        QFile f(good.dataPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        data = f.readAll();
    }
    const auto writeData = [&](const QByteArray& bytes) {
        QFile f(good.dataPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const QString damaged = QStringLiteral("The backup %1 is damaged").arg(QDir::toNativeSeparators(good.manifestPath));
    const QString notABackup = QStringLiteral("is not a backup of a practice.");
    // The manifest is saved aside, because some cases rewrite or depend on it and it has to be put
    // back between cases.
    QFile::copy(good.manifestPath, path(QStringLiteral("manifest.keep")));

    struct Case {
        const char* name;
        std::function<void()> spoil;
        // For the "not a backup" case this is a text file, so the message starts with that file's
        // path.
        QString path;         // what the restore is given
        QString expected;     // the start of its message
    };
    QFile junk(path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("shopping list\n");
    junk.close();
    const QList<Case> cases = {
        {"truncated", [&] { writeData(data.left(data.size() / 2)); }, good.manifestPath, damaged},
        {"one byte altered", [&] { QByteArray b = data; b[b.size() / 3] = char(b[b.size() / 3] ^ 0x20); writeData(b); },
         good.manifestPath, damaged},
        {"data file given, altered", [&] { QByteArray b = data; b[b.size() - 10] = char(b[b.size() - 10] ^ 1); writeData(b); },
         good.dataPath(), damaged},
        {"data file missing", [&] { QFile::remove(good.dataPath()); }, good.manifestPath,
         QStringLiteral("The data file of the backup is missing")},
        {"not a backup", [] {}, path(QStringLiteral("notes.txt")), QDir::toNativeSeparators(path(QStringLiteral("notes.txt")))},
        {"newer data version", [&] { editManifest(good.manifestPath, [](QJsonObject& o) { o.insert(u"dataVersion", 99); }); },
         good.manifestPath, QStringLiteral("This backup holds data of version 99, newer than this program reads")},
    };
    PracticeRestore restore(*store);
    // Each case first rewrites the data and the manifest, then spoils them. No case sees the
    // previous case's damage.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeData(data);
        QFile::remove(good.manifestPath);
        QFile::copy(path(QStringLiteral("manifest.keep")), good.manifestPath);
        c.spoil();
        const QString target = path(QStringLiteral("Restored"));
        // inspect runs inside the lambda, so an error from reading the backup counts just like an
        // error from restoring it. If neither fails, the message is empty and the startsWith check
        // below fails.
        const QString message = errorOf([&] { restore.restoreInto(restore.inspect(c.path), target); });
        EXPECT_TRUE(message.startsWith(c.expected)) << message.toStdString();
        if (QString(c.name) == u"not a backup") {
            EXPECT_TRUE(message.endsWith(notABackup));
        }
        // A refused restore must neither create the target folder nor leave anything the store
        // would treat as occupying it.
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(store->emptyTarget(target));
    }

    // A folder that holds anything is not restored into; what it holds stays.
    writeData(data);
    QFile::remove(good.manifestPath);
    QFile::copy(path(QStringLiteral("manifest.keep")), good.manifestPath);
    const QString busy = path(QStringLiteral("Busy"));
    QDir().mkpath(busy);
    QFile keep(QDir(busy).filePath(QStringLiteral("letter.txt")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep me");
    keep.close();
    EXPECT_EQ(errorOf([&] { restore.restoreInto(restore.inspect(good.manifestPath), busy); }),
              QStringLiteral("The folder %1 is not empty.  A backup is restored only into a new or empty folder.")
                  .arg(QDir::toNativeSeparators(busy)));
    // The refusal leaves the folder's only file, letter.txt, in place.
    EXPECT_EQ(QDir(busy).entryList(QDir::Files), QStringList{QStringLiteral("letter.txt")});
    // Nor over a live practice.
    EXPECT_TRUE(errorOf([&] { restore.restoreInto(restore.inspect(good.manifestPath), folder); }).contains(u"is not empty"));
    // The refused restore over the live practice leaves it passing the practice check.
    EXPECT_EQ(practiceCheckProblems(*open(folder)), QStringList());
}

TEST_P(BackupRestoreTest, ReplacingAPracticeVerifiesFirstAndKeepsTheOldDataAside)
{
    const QString folder = makePractice(QStringLiteral("Live"), 6);
    const BackupManifest made = PracticeBackup(*store, clock).run(folder, backups(), 0);
    const std::int64_t transactions = made.rowCount(QStringLiteral("KVTRN"));
    {
        auto c = open(folder);
        // A row written after the backup. It shows whether the practice still holds its own data
        // or the backup's. The scope closes the connection before replace runs.
        addLogRow(*c, QStringLiteral("after the backup"));
    }
    PracticeRestore restore(*store);

    // A manifest whose counts do not match the data fails the verification: the practice keeps
    // its data and no restore is left behind.
    QFile::copy(made.manifestPath, path(QStringLiteral("manifest.keep")));
    // rowCounts is an array of [table, count] pairs. Only KVTRN is raised by one. For example, if
    // 40 rows were counted, the manifest now says 41 and the message reads "holds 40 rows; the
    // backup had 41".
    editManifest(made.manifestPath, [&](QJsonObject& o) {
        QJsonArray counts = o.value(u"rowCounts").toArray();
        for (qsizetype i = 0; i < counts.size(); ++i)
            if (counts[i].toArray().at(0).toString() == u"KVTRN")
                counts[i] = QJsonArray{QStringLiteral("KVTRN"), qint64(transactions + 1)};
        o.insert(u"rowCounts", counts);
    });
    const QString refused = errorOf([&] { restore.replace(restore.inspect(made.manifestPath), folder, clock.now()); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("The restored data did not pass its check"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("The table KVTRN holds %1 rows; the backup had %2.").arg(transactions).arg(transactions + 1)));
    // The refused replace left the live data alone, including the row added after the backup.
    EXPECT_EQ(count(*open(folder), QStringLiteral("KVLIO")), made.rowCount(QStringLiteral("KVLIO")) + 1);
    EXPECT_TRUE(store->setAside(folder).isEmpty());
    // The restore folder for that moment is left empty, so nothing of the refused attempt remains.
    EXPECT_TRUE(store->emptyTarget(PracticeRestore::restoreFolderFor(folder, clock.now())));

    // The true manifest: the practice holds the backup's data, and the former data waits aside.
    QFile::remove(made.manifestPath);
    QFile::copy(path(QStringLiteral("manifest.keep")), made.manifestPath);
    // Gives the second replace a later time than the refused one.
    clock.advanceSeconds(60);
    ASSERT_EQ(errorOf([&] { restore.replace(restore.inspect(made.manifestPath), folder, clock.now()); }), QString());
    {
        auto c = open(folder);
        EXPECT_EQ(count(*c, QStringLiteral("KVLIO")), made.rowCount(QStringLiteral("KVLIO")));
        EXPECT_EQ(count(*c, QStringLiteral("KVTRN")), transactions);
        EXPECT_EQ(practiceCheckProblems(*c), QStringList());
    }
    const QStringList aside = store->setAside(folder);
    ASSERT_EQ(aside.size(), 1);
    {
        // The set-aside entry is opened as a schema name on PostgreSQL and as a folder holding the
        // database file on SQLite.
        auto old = isPostgres() ? Connection::openPostgres(postgresConninfo(), aside.first(), false)
                                : Connection::openSqlite(QDir(aside.first()).filePath(PracticeDatabaseFile), false);
        // The former data includes the row written after the backup.
        EXPECT_EQ(count(*old, QStringLiteral("KVLIO")), made.rowCount(QStringLiteral("KVLIO")) + 1);
    }
    EXPECT_TRUE(store->emptyTarget(PracticeRestore::restoreFolderFor(folder, clock.now())));
    // Discarding removes the set-aside data, and the practice itself stays in place.
    store->discardSetAside(folder);
    EXPECT_TRUE(store->setAside(folder).isEmpty());
    EXPECT_EQ(store->content(folder), PracticeStore::Content::Practice);
}

TEST_P(BackupRestoreTest, OnlyTheNewestBackupsOfThePracticeAreKept)
{
    const QString folder = makePractice(QStringLiteral("Live"), 2);
    const QString other = makePractice(QStringLiteral("Other"), 2);
    PracticeBackup backup(*store, clock);
    // Another practice's backup in the same folder, made with the same keep count of 2. It must
    // survive the retention of the practice below.
    const BackupManifest otherBackup = backup.run(other, backups(), 2);
    QStringList made;
    for (int i = 0; i < 4; ++i) {
        // An hour between backups gives each one a distinct time.
        clock.advanceSeconds(3600);
        made << backup.run(folder, backups(), 2).manifestPath;
        // With 2 kept, the first two runs remove nothing. Run 3 removes made[0], and run 4 removes
        // made[1].
        EXPECT_EQ(backup.removed(), i < 2 ? QStringList() : QStringList{made[i - 2]});
    }
    QStringList left;
    for (const BackupManifest& m : PracticeBackup::backupsIn(backups()))
        left << m.manifestPath;
    // Listed newest first: the practice's two remaining backups, then the older backup of the
    // other practice.
    EXPECT_EQ(left, (QStringList{made[3], made[2], otherBackup.manifestPath}));
    // Removed backups take their data files with them.
    EXPECT_EQ(QDir(backups()).entryList(QDir::Files).size(), 6);

    // Two backups within one second get names of their own.
    const BackupManifest again = backup.run(folder, backups(), 0);
    EXPECT_NE(again.manifestPath, made[3]);
    // The pinned clock has not moved since the last run, so the name would clash, and -2 is added
    // before the manifest suffix.
    EXPECT_TRUE(again.manifestPath.endsWith(QStringLiteral("-2") + BackupManifest::suffix()));
}

// Instantiates the suite for each engine.
TM_ENGINE_TEST_SUITE(BackupRestoreTest);

} // namespace
