/*
 * Installs, checks and lists the tutorial practice under the root folder. install replaces
 * whatever the tutorial folder holds with a new practice and wraps the optional generator's fill
 * between an Incomplete mark and a Complete mark. If the fill throws or the mark does not read
 * Complete afterwards, it drops the practice again. installed reads the mark back, so an install
 * cut short counts as missing. The generator is one function for the whole process, stored through
 * setGenerator and used by every instance.
 */
#include "TutorialPractice.h"

#include "Connection.h"
#include "DataError.h"
#include "DictionarySetup.h"
#include "TcpQuery.h"
#include "MessageBoxes.h"
#include "PracticeCreator.h"
#include "PracticeList.h"
#include "PracticeStore.h"

#include <QDebug>
#include <QDir>

namespace {
TutorialPractice::Generator& generator()
{
    // A function-local static built on first use; it stays empty until setGenerator stores a
    // function.
    static TutorialPractice::Generator g;
    return g;
}
} // namespace

void TutorialPractice::setGenerator(Generator g) { generator() = std::move(g); }

QString TutorialPractice::folder(const QString& rootPath) { return QDir(rootPath).filePath(folderName()); }

TutorialPractice::TutorialPractice(PracticeStore& store, PracticeList& list, Settings& settings, QString rootPath,
                                   MessageBoxes& boxes, std::function<bool(const QString&)> inUse, const Clock* clock)
    : m_store(store), m_list(list), m_settings(settings), m_root(std::move(rootPath)), m_boxes(boxes),
      m_inUse(std::move(inUse)), m_clock(clock)
{
}

namespace {
const QString Incomplete = QStringLiteral("Incomplete");
const QString Complete = QStringLiteral("Complete");
} // namespace

bool TutorialPractice::installed()
{
    const QString dir = folder(m_root);
    try {
        if (m_store.content(dir) != PracticeStore::Content::Practice)
            return false;
        std::unique_ptr<Connection> c = m_store.openPracticeReadOnly(dir);
        const QString mark = DictionarySetup(*c).property(markProperty());
        // A mark decides outright: only Complete counts, so Incomplete, left by a fill cut short,
        // reads as not installed.
        if (!mark.isEmpty())
            return mark == Complete;
        // Without a mark, the practice counts when it has a KVTRN table holding at least one row.
        return c->hasTable(QStringLiteral("KVTRN"))
            && TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVTRN")).toInt() > 0;
    } catch (const DataError&) {
        return false;
    }
}

bool TutorialPractice::add()
{
    if (!installed())
        return install();
    // No is the default answer, so the existing data stays and is only listed unless Yes is
    // chosen.
    if (m_boxes.askYesNo(overwriteQuestion(), QString(), MessageBoxes::No) == MessageBoxes::Yes)
        return install();
    return ensureListed();
}

bool TutorialPractice::ensureListed()
{
    if (m_list.findByPath(folder(m_root)))
        return true;
    return m_list.add(name(), folder(m_root), m_boxes, folder(m_root));
}

bool TutorialPractice::install()
{
    const QString dir = folder(m_root);
    // The check is skipped when no inUse function was given.
    if (m_inUse && m_inUse(dir)) {
        m_boxes.warning(othersMustExit());
        return false;
    }
    try {
        if (m_store.content(dir) != PracticeStore::Content::None)
            m_store.dropPractice(dir);
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        return false;
    }
    QString detail;
    if (PracticeCreator(m_store, m_settings).create(dir, practiceSchema(), &detail)) {
        m_boxes.error(notInstalledCorrectly());
        return false;
    }
    bool filled = true;
    try {
        std::unique_ptr<Connection> c = m_store.openPractice(dir, false);
        c->setClock(m_clock);
        // The mark is written before the fill starts, so a fill that is cut short leaves
        // Incomplete behind.
        DictionarySetup(*c).setProperty(markProperty(), Incomplete);
        if (generator())
            generator()(*c);
        DictionarySetup(*c).setProperty(markProperty(), Complete);
    } catch (const DataError& e) {
        qWarning().noquote() << "The tutorial data could not be generated:" << e.text();
        filled = false;
    } catch (const std::exception& e) {
        qWarning().noquote() << "The tutorial data could not be generated:" << e.what();
        filled = false;
    }
    // installed() is read again, so what decides is the mark actually stored, not merely the
    // absence of an exception.
    if (!filled || !installed()) {
        try {
            m_store.dropPractice(dir);
        } catch (const DataError&) {
        }
        QDir().rmdir(dir);   // only when nothing else is in it
        m_boxes.error(notInstalledCorrectly());
        return false;
    }
    return ensureListed();
}
