#pragma once

#include <QString>
#include <functional>

class Clock;
class Connection;
class MessageBoxes;
class PracticeList;
class PracticeStore;
class Settings;

// The tutorial practice: our own sample practice in the folder "Tutor" under the root data folder,
// listed as "Medical Group (Tutorial Data)".
//
// Installing makes a new practice there and hands it to the sample-practice generator to fill. The
// fill takes many transactions, so the practice carries a mark: "Incomplete" from before the fill
// starts, "Complete" once it has finished. An install cut short (the program killed, the machine
// off) is seen at the next start and done again.
class TutorialPractice
{
public:
    static QString name() { return QStringLiteral("Medical Group (Tutorial Data)"); }
    static QString folderName() { return QStringLiteral("Tutor"); }
    static QString folder(const QString& rootPath);

    // Fills a freshly made tutorial practice with its sample data. None is set until the sample
    // generator is part of the program: the tutorial practice then starts empty.
    using Generator = std::function<void(Connection&)>;
    static void setGenerator(Generator generator);

    static QString notInstalledCorrectly() { return QStringLiteral("The Tutorial data was not installed correctly.  Please try again."); }
    static QString overwriteQuestion() { return QStringLiteral("Tutorial data files already exist.  Do you want to overwrite them?"); }
    static QString othersMustExit() { return QStringLiteral("This option requires other users to Exit the program"); }

    // `inUse` answers whether the tutorial folder is open anywhere (here or by other users); it must
    // not be while it is overwritten.
    TutorialPractice(PracticeStore& store, PracticeList& list, Settings& settings, QString rootPath, MessageBoxes& boxes,
                     std::function<bool(const QString& folder)> inUse = {}, const Clock* clock = nullptr);

    // The tutorial folder holds a practice whose fill finished. (Practices made before the mark
    // existed count when they hold transactions.)
    bool installed();
    // The dictionary property that carries the mark.
    static QString markProperty() { return QStringLiteral("Tutorial_Data"); }

    // "Add Tutorial": installs the tutorial data when missing; when present asks whether to
    // overwrite it (Yes installs it again, No only lists it). True when the tutorial is listed
    // afterwards.
    bool add();
    // Installs (replacing what is there) and lists it. Messages on failure; nothing half-made stays.
    bool install();
    // Lists the tutorial folder unless it is listed already.
    bool ensureListed();

private:
    PracticeStore& m_store;
    PracticeList& m_list;
    Settings& m_settings;
    QString m_root;
    MessageBoxes& m_boxes;
    std::function<bool(const QString&)> m_inUse;
    const Clock* m_clock;   // "today" of the sample data's history
};
