/*
 * Checks Settings, a store of values under backslash-separated key paths kept in one INI file. It
 * has typed reads that fall back to a default, sub-key listing, window geometry and removal of key
 * trees. Helper keys such as dialogKey, gridKey and windowKey build paths that reads can also
 * spell out by hand. A second instance on the same file sees what the first wrote.
 */
#include "Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsTest : public ::testing::Test
{
protected:
    QString path() const { return folder.filePath(QStringLiteral("Workstation.ini")); }
    // Gives empty text when the file cannot be opened, so the contains checks then fail rather
    // than crash.
    QString fileText() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir folder;
};

TEST_F(SettingsTest, ValuesLiveUnderTheirKeyPaths)
{
    {
        // The first instance ends before a second one reads the same file.
        Settings s(path());
        s.writeBool(Settings::dialogKey(QStringLiteral("Claim Create")), QStringLiteral("Attending Provider"), true);
        // Leading and trailing backslashes don't change the key: the read below spells the path
        // without them.
        s.writeString(QStringLiteral("\\Software\\Tollmark\\EMC Receiver\\"), QStringLiteral("Receiver"), QStringLiteral("ABC"));
        s.writeString(Settings::CompanyKey, QStringLiteral("Use Server Time"), QStringLiteral("1"));
        // An empty key path stores the value under the program's own key, which the read below
        // names in full.
        s.writeInt(QString(), QStringLiteral("KSTMenuVersion"), 7);
        s.writeString(Settings::gridKey(QStringLiteral("FormTransactionEntry"), QStringLiteral("GridTxn")),
                      QStringLiteral("Columns"), QStringLiteral("Date, Code, Amount"));
    }

    Settings s(path());
    EXPECT_TRUE(s.readBool(QStringLiteral("Defaults\\Claim Create"), QStringLiteral("Attending Provider")));
    EXPECT_EQ(s.readString(QStringLiteral("Software\\Tollmark\\EMC Receiver"), QStringLiteral("Receiver")), u"ABC");
    EXPECT_EQ(s.readString(QStringLiteral("Software\\Tollmark"), QStringLiteral("Use Server Time")), u"1");
    EXPECT_EQ(s.readInt(QStringLiteral("\\Software\\Tollmark\\Dudizez Ozerevuvod 15"), QStringLiteral("KSTMenuVersion")), 7);
    EXPECT_EQ(s.readString(QStringLiteral("Grid Defaults\\FormTransactionEntry\\GridTxn"), QStringLiteral("Columns")),
              u"Date, Code, Amount");
    EXPECT_EQ(s.subKeys(QStringLiteral("Software\\Tollmark")),
              QStringList({QStringLiteral("Dudizez Ozerevuvod 15"), QStringLiteral("EMC Receiver")}));

    const QString text = fileText();
    // In the file, spaces in key names are written as %20 and path parts are joined by
    // backslashes.
    EXPECT_TRUE(text.contains(u"Tollmark\\Dudizez%20Ozerevuvod%2015\\Defaults\\Claim%20Create\\Attending%20Provider=1"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Tollmark\\EMC%20Receiver\\Receiver=ABC")) << text.toStdString();
}

TEST_F(SettingsTest, TypedReadsFallBackOnMissingOrForeignText)
{
    Settings s(path());
    const QString key = Settings::dialogKey(QStringLiteral("Claim Management"));
    struct Case { const char* stored; bool asBool; int asInt; };
    // readInt accepts only a number and otherwise returns the -9 default; it trims spaces, as ' 12
    // ' shows. readBool takes 1 and 12 as true and 0 and 'False' as false, and empty text yields
    // the default true.
    const Case cases[] = {
        {"1", true, 1}, {"0", false, 0}, {"TRUE", true, -9}, {"False", false, -9},
        {"yes", true, -9}, {" 12 ", true, 12}, {"", true, -9},
    };
    for (const Case& c : cases) {
        s.writeString(key, QStringLiteral("V"), QString::fromLatin1(c.stored));
        EXPECT_EQ(s.readBool(key, QStringLiteral("V"), true), c.asBool) << c.stored;
        EXPECT_EQ(s.readInt(key, QStringLiteral("V"), -9), c.asInt) << c.stored;
    }
    EXPECT_EQ(s.readString(key, QStringLiteral("Missing"), QStringLiteral("x")), u"x");
    EXPECT_FALSE(s.contains(key, QStringLiteral("Missing")));
}

TEST_F(SettingsTest, ClearWindowPositionsKeepsOtherDefaults)
{
    Settings s(path());
    s.writeWindowGeometry(QStringLiteral("TFormCase"), QRect(10, -20, 640, 480));
    s.writeString(Settings::windowKey(QStringLiteral("kvwrk")), QStringLiteral("SortField"), QStringLiteral("Chart"));
    s.writeString(Settings::dialogKey(QStringLiteral("Statement Create")), QStringLiteral("Statement Type"), QStringLiteral("1"));
    EXPECT_EQ(s.readWindowGeometry(QStringLiteral("TFormCase")), QRect(10, -20, 640, 480));
    EXPECT_FALSE(s.readWindowGeometry(QStringLiteral("TFormOther")));

    // Everything under the window defaults goes, including the sort field stored there, while
    // dialog defaults stay.
    s.clearWindowPositions();
    EXPECT_FALSE(s.readWindowGeometry(QStringLiteral("TFormCase")));
    EXPECT_TRUE(s.subKeys(Settings::WindowDefaults).isEmpty());
    EXPECT_EQ(s.readString(QStringLiteral("Defaults\\Statement Create"), QStringLiteral("Statement Type")), u"1");

    // removeKey drops the whole tree under the path, nested keys included.
    s.removeKey(QStringLiteral("Defaults"));
    EXPECT_FALSE(s.contains(QStringLiteral("Defaults\\Statement Create"), QStringLiteral("Statement Type")));
}

} // namespace
