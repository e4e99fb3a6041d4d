/*
 * Builds X12 837 professional claim files, one per receiver, and reads such files back to check
 * their envelopes. Writer::open checks the folder and the receivers, opens a hidden part file for
 * each receiver and only then reserves their control numbers. Writer::stage appends one claim's
 * segments to its receiver's file and remembers where the claim began, so that drop can take it
 * back and keep can accept it. Writer::finish writes the SE/GE/IEA trailers, then flushes, syncs
 * and renames each part file to its final name; abandon deletes the part files instead. The text
 * helpers and Seg format and count the segments, and read checks the counts and control numbers of
 * a written interchange.
 */
#include "Claim837.h"

#include "Connection.h"
#include "DataError.h"
#include "RowQueries.h"
#include "TcpQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <unistd.h>

using namespace ClaimOut;

namespace Claim837 {

namespace {

// These match the delimiters the ISA in stage declares ('*' elements, ':' components, '~'
// segments, '^' repetition), so clean blanks every one of them in data.
constexpr char Element = '*';
constexpr char Component = ':';
constexpr char Terminator = '~';

// Data never carries a delimiter; X12 text is upper case.
QByteArray clean(const QString& text)
{
    // Newlines count as delimiters too, because every segment the writer produces ends in "~\n".
    const auto delimiter = [](char ch) {
        return ch == Element || ch == Component || ch == Terminator || ch == '^' || ch == '\n' || ch == '\r';
    };
    // Nearly every text is ASCII: one pass over it. Trimming once after the delimiters became
    // blanks takes the same characters off as trimming before and after.
    const qsizetype n = text.size();
    const QChar* in = text.constData();
    // Sized to the input and left uninitialised, because the ASCII loop writes every index before
    // the result is trimmed.
    QByteArray out(n, Qt::Uninitialized);
    char* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i].unicode();
        // At the first character outside ASCII, the partly filled buffer is thrown away and the
        // whole text is redone through toUpper and toLatin1; characters outside Latin-1 come out
        // as '?'.
        if (u >= 0x80) {
            out = text.trimmed().toUpper().toLatin1();
            for (char& ch : out)
                if (delimiter(ch))
                    ch = ' ';
            return out.trimmed();
        }
        char ch = char(u);
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
        // Example: "smith*jr " becomes "SMITH JR ", and the final trim turns it into "SMITH JR".
        o[i] = delimiter(ch) ? ' ' : ch;
    }
    return out.trimmed();
}

// Keeps only the digits, so "12-345 6" becomes "123456"; it is used for zip codes, phone numbers
// and tax IDs.
QByteArray digits(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text)
        if (ch.isDigit())
            out += char(ch.unicode());
    return out;
}

// Amounts without trailing zeros, as the standard asks ("125", "80.5", "12.25").
QByteArray amount(Currency value)
{
    // The raw value is in hundredths of a cent and is rounded half away from zero to whole cents.
    // Example: raw 1234567 gives (1234567+50)/100 = 12346 cents, which prints as "123.46"; raw
    // -1250 gives -13 cents.
    const std::int64_t cents = (value.raw() >= 0 ? value.raw() + 50 : value.raw() - 50) / 100;
    const std::int64_t whole = cents / 100, part = std::abs(cents % 100);
    // The sign is added by hand only when the whole part is 0, because number(0) carries none; -13
    // cents prints as "-0.13".
    QByteArray out = (cents < 0 && whole == 0 ? QByteArray("-") : QByteArray()) + QByteArray::number(whole);
    if (part != 0) {
        out += '.' + QByteArray::number(part).rightJustified(2, '0');
        // Only one zero can trail two digits: 8050 cents gives "80.50", then "80.5". A zero part
        // never reaches here, so 12500 cents stays "125".
        if (out.endsWith('0'))
            out.chop(1);
    }
    return out;
}

QByteArray number(double value)
{
    QByteArray out = QByteArray::number(value, 'f', 3);
    while (out.contains('.') && (out.endsWith('0') || out.endsWith('.')))
        out.chop(1);
    return out;
}

// An invalid date gives an empty element, which Seg leaves off when it trails. Years 0 to 9999 are
// written digit by digit as CCYYMMDD; any other year goes through toString.
QByteArray date8(QDate d)
{
    if (!d.isValid())
        return {};
    int y = d.year(), m = d.month(), day = d.day();
    if (y < 0 || y > 9999)
        return d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    char buf[8];
    for (int i = 3; i >= 0; --i, y /= 10)
        buf[i] = char('0' + y % 10);
    buf[4] = char('0' + m / 10);
    buf[5] = char('0' + m % 10);
    buf[6] = char('0' + day / 10);
    buf[7] = char('0' + day % 10);
    return QByteArray(buf, 8);
}

// One segment: the ID and its elements, empty trailing elements left off.
class Seg
{
public:
    // Writes into the buffer and counter that stage owns; the counter becomes the segment count
    // that finish puts in SE.
    Seg(QByteArray& out, int& count) : m_out(out), m_count(count) {}
    // Views: the literals among the elements cost no copies.
    void operator()(std::initializer_list<QByteArrayView> elements)
    {
        const QByteArrayView* begin = elements.begin();
        const QByteArrayView* end = elements.end();
        // Only trailing empties are dropped, and the segment ID always stays: {"N3","A",""} gives
        // "N3*A~", while an empty element in the middle stays as "**".
        while (end - begin > 1 && (end - 1)->isEmpty())
            --end;
        for (const QByteArrayView* e = begin; e != end; ++e) {
            if (e != begin)
                m_out += Element;
            m_out.append(e->data(), e->size());
        }
        m_out += Terminator;
        m_out += '\n';
        ++m_count;
    }

private:
    QByteArray& m_out;
    int& m_count;
};

QByteArray sexCode(const QString& sex)
{
    return sex == QLatin1String("Female") ? "F" : sex == QLatin1String("Male") ? "M" : "U";
}

// Payer position 1 is primary, 2 secondary, and any other position is tertiary.
QByteArray responsibility(int position) { return position == 1 ? "P" : position == 2 ? "S" : "T"; }

// The claim filing indicator from the carrier's type.
QByteArray filing(const QString& type)
{
    const QString t = type.toUpper();
    if (t.contains(QLatin1String("MEDICARE")))
        return "MB";
    if (t.contains(QLatin1String("MEDICAID")))
        return "MC";
    if (t.contains(QLatin1String("CHAMPUS")) || t.contains(QLatin1String("TRICARE")))
        return "CH";
    if (t.contains(QLatin1String("BC")) || t.contains(QLatin1String("BLUE")))
        return "BL";
    if (t.contains(QLatin1String("HMO")))
        return "HM";
    if (t.contains(QLatin1String("WORK")))
        return "WC";
    return "CI";
}

// Compared without regard to case; any relationship other than Spouse or Child is sent as "G8".
QByteArray patientRelation(const QString& relationship)
{
    if (relationship.compare(QLatin1String("Spouse"), Qt::CaseInsensitive) == 0)
        return "01";
    if (relationship.compare(QLatin1String("Child"), Qt::CaseInsensitive) == 0)
        return "19";
    return "G8";
}

// An empty relationship is treated as the insured being the patient.
bool isSelf(const Payer& p) { return p.relationship.isEmpty() || p.relationship.compare(QLatin1String("Self"), Qt::CaseInsensitive) == 0; }

// N3 and N4 are written only when the first street line is not blank; otherwise the person is sent
// with NM1 alone.
void nameAndAddress(Seg& seg, const QByteArray& entity, const Person& p, const QByteArray& idQualifier, const QString& id)
{
    seg({"NM1", entity, "1", clean(p.last), clean(p.first), clean(p.middle), "", "", idQualifier, clean(id)});
    if (!p.address.street1.trimmed().isEmpty()) {
        seg({"N3", clean(p.address.street1), clean(p.address.street2)});
        seg({"N4", clean(p.address.city), clean(p.address.state), digits(p.address.zip)});
    }
}

// Modifiers are written up to the last non-blank one, and blanks before it stay as empty
// components: procedure X with modifiers {"25","","59",""} gives "HC:X:25::59".
QByteArray procedure(const Line& l)
{
    QByteArray p = "HC" + QByteArray(1, Component) + clean(l.procedure);
    int last = 3;
    while (last >= 0 && l.modifiers[last].trimmed().isEmpty())
        --last;
    for (int m = 0; m <= last; ++m)
        p += Component + clean(l.modifiers[m]);
    return p;
}

// Billing provider loop (2000A), written again when a claim's billing provider differs.
QByteArray billingKey(const Claim& c) { return (c.practiceName + u'|' + c.practiceNpi + u'|' + c.practiceTaxId).toUtf8(); }

} // namespace

// An empty result means the receiver can be used; otherwise the message is shown to the user and
// open throws it.
QString Receiver::missingIds() const
{
    if (submitterId.trimmed().isEmpty() || isaReceiver().trimmed().isEmpty())
        return QStringLiteral("Receiver %1 has no submitter IDs (Submitter ID 1 and 2).  No claims were sent.").arg(code);
    return {};
}

std::optional<Receiver> readReceiver(Connection& c, const QString& code)
{
    // The code is trimmed and upper-cased before the lookup, so codes from claims and from the
    // user's list match the stored one.
    const auto r = RowQueries::selectOne(
        c, QStringLiteral("SELECT * FROM KVECR WHERE %1 = ?").arg(RowQueries::keyColumn(c, QStringLiteral("KVECR"), QStringLiteral("Code"), true)),
        {code.trimmed().toUpper()});
    if (!r)
        return std::nullopt;
    Receiver rec;
    rec.code = r->text(QStringLiteral("Code")).trimmed();
    rec.name = r->text(QStringLiteral("Name")).trimmed();
    // Submitter ID 1 is the submitter's ID and Submitter ID 2 becomes the receiver ID that the
    // 1000B loop sends.
    rec.submitterId = r->text(QStringLiteral("Submitter ID 1")).trimmed();
    rec.receiverId = r->text(QStringLiteral("Submitter ID 2")).trimmed();
    rec.interchangeSender = r->text(QStringLiteral("Interchange_SenderID")).trimmed();
    rec.interchangeReceiver = r->text(QStringLiteral("Interchange_ReceiverID")).trimmed();
    rec.applicationSender = r->text(QStringLiteral("Application_Sender_Code")).trimmed();
    rec.applicationReceiver = r->text(QStringLiteral("Application_Receiver_Code")).trimmed();
    rec.programFile = r->text(QStringLiteral("Program File")).trimmed();
    return rec;
}

// The read and the write happen in one transaction, so two runs for the same receiver do not get
// the same number. The number wraps: a stored 999999999 gives 1, as does a stored value below 0.
// An unknown receiver throws DataError before anything is updated.
std::int64_t reserveControlNumber(Connection& c, const QString& code)
{
    const QString key = RowQueries::keyColumn(c, QStringLiteral("KVECR"), QStringLiteral("Code"), true);
    Transaction tx(c);
    const auto r = RowQueries::selectOne(c, QStringLiteral("SELECT [Unique_Submission_Number] FROM KVECR WHERE %1 = ?").arg(key),
                                         {code.trimmed().toUpper()});
    if (!r)
        throw DataError(DataError::NotPositioned, QStringLiteral("Receiver %1 not found").arg(code));
    std::int64_t next = r->integer(QStringLiteral("Unique_Submission_Number")) + 1;
    if (next > 999999999 || next < 1)
        next = 1;
    TcpQuery::exec(c, QStringLiteral("UPDATE KVECR SET [Unique_Submission_Number] = ? WHERE %1 = ?").arg(key),
                   {next, code.trimmed().toUpper()});
    tx.commit();
    return next;
}

// One receiver's interchange under construction.
struct Writer::File {
    // One file's receiver, paths and counters, plus the mark fields: the state as it was before
    // the claim now staged.
    Receiver receiver;
    QString finalPath, partPath;
    QFile file;
    bool headerWritten = false;
    // Does not include the SE that finish adds, which is why finish writes segments + 1.
    int segments = 0;        // ST..SE so far
    int hl = 0;              // last hierarchical ID used
    int claims = 0;
    // The billingKey of the open 2000A loop; billingHl is that loop's HL number, which subscribers
    // name as their parent.
    QByteArray lastBilling;
    int billingHl = 0;
    // Where the staged claim began, to take it back.
    qint64 mark = 0;
    int markSegments = 0, markHl = 0, markBillingHl = 0, markClaims = 0;
    bool markHeader = false;
    QByteArray markBilling;

    // Back to where the staged claim began.
    void rewind()
    {
        // Truncates the bytes of the staged claim and restores every counter. If that claim wrote
        // the envelope, headerWritten goes back to false too, and the next claim writes the
        // envelope again.
        file.resize(mark);
        file.seek(mark);
        segments = markSegments;
        hl = markHl;
        billingHl = markBillingHl;
        lastBilling = markBilling;
        headerWritten = markHeader;
        claims = markClaims;
    }

    // Buffered: a full disk shows at the latest when the file is finished, and a run whose file
    // cannot be finished puts its claims back.
    void write(const QByteArray& bytes)
    {
        // A short write throws, and stage then rewinds.
        if (file.write(bytes) != bytes.size())
            throw ClaimOutputError(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(partPath), file.errorString()));
    }
};

Writer::Writer(Connection& c, QString folder, QStringList receivers) : m_c(c), m_folder(std::move(folder)), m_codes(std::move(receivers)) {}

// An unfinished run leaves no part files behind.
Writer::~Writer() { abandon(); }

// Every receiver is checked before any file is created, so a receiver that is missing or lacks IDs
// leaves the folder untouched.
void Writer::open(const ClaimRunInfo& run)
{
    m_run = run;
    const QFileInfo dir(m_folder);
    if (!dir.exists() || !dir.isDir())
        throw ClaimOutputError(QStringLiteral("The output folder %1 does not exist.  No claims were sent.").arg(QDir::toNativeSeparators(m_folder)));
    QList<Receiver> receivers;
    for (const QString& code : m_codes) {
        auto r = readReceiver(m_c, code);
        if (!r)
            throw ClaimOutputError(QStringLiteral("Receiver %1 is not on file.  No claims were sent.").arg(code));
        if (const QString missing = r->missingIds(); !missing.isEmpty())
            throw ClaimOutputError(missing);
        receivers << *r;
    }
    for (Receiver& r : receivers) {
        auto f = std::make_shared<File>();
        f->receiver = r;
        const QString base = QStringLiteral("%1_%2").arg(r.code, run.at.toString(QStringLiteral("yyyyMMdd_HHmmss")));
        // The part file starts with a dot and is named from the receiver code and the run time; it
        // gets its final name only in finish.
        f->partPath = QDir(m_folder).filePath(QStringLiteral(".%1.837.part").arg(base));
        f->file.setFileName(f->partPath);
        if (!f->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QString why = f->file.errorString();
            // Removes the part files already opened, so a failure halfway leaves none behind.
            abandon();
            throw ClaimOutputError(QStringLiteral("Cannot write in the output folder %1: %2.  No claims were sent.")
                                       .arg(QDir::toNativeSeparators(m_folder), why));
        }
        m_files << f;
    }
    // Numbers are reserved only once every file could be opened.
    for (auto& f : m_files) {
        // A folder where a file cannot be opened therefore uses up no control number. The final
        // name carries the number padded to nine digits, so 42 becomes "000000042".
        f->receiver.controlNumber = reserveControlNumber(m_c, f->receiver.code);
        f->finalPath = QDir(m_folder).filePath(QStringLiteral("%1_%2_%3.837")
                                                   .arg(f->receiver.code, run.at.toString(QStringLiteral("yyyyMMdd")))
                                                   .arg(f->receiver.controlNumber, 9, 10, QLatin1Char('0')));
    }
}

// Matches the receiver without regard to case and returns the final name, which exists only after
// finish. A receiver outside the run gives an empty string.
QString Writer::fileFor(const QString& receiver) const
{
    for (const auto& f : m_files)
        if (f->receiver.code.compare(receiver, Qt::CaseInsensitive) == 0)
            return f->finalPath;
    return {};
}

// The loop has no break, so if two files share a receiver code the last one is used.
void Writer::stage(const Claim& claim)
{
    File* f = nullptr;
    for (auto& candidate : m_files)
        if (candidate->receiver.code.compare(claim.receiver, Qt::CaseInsensitive) == 0)
            f = candidate.get();
    if (!f)
        throw ClaimOutputError(claim.receiver.isEmpty() ? QStringLiteral("The claim has no EMC receiver for this carrier")
                                                        : QStringLiteral("Receiver %1 is not part of this run").arg(claim.receiver));
    // The snapshot is taken before any byte is written; rewind returns to exactly this state.
    f->mark = f->file.pos();
    f->markSegments = f->segments;
    f->markHl = f->hl;
    f->markBillingHl = f->billingHl;
    f->markBilling = f->lastBilling;
    f->markHeader = f->headerWritten;
    f->markClaims = f->claims;
    m_staged = f;

    // The whole claim is built in memory and written with one call, so a failure can only leave
    // bytes after the mark.
    QByteArray out;
    out.reserve(4096);
    int count = 0;
    Seg seg(out, count);
    const Receiver& r = f->receiver;
    // The envelope goes in front of the first claim of each file. ISA and GS are appended
    // directly, not through seg, because SE counts only ST through SE. The ISA sender and receiver
    // are padded or cut to exactly 15 characters, as the fixed-width ISA requires.
    if (!f->headerWritten) {
        const QByteArray control = QByteArray::number(r.controlNumber).rightJustified(9, '0');
        out += "ISA*00*          *00*          *ZZ*" + clean(r.isaSender()).leftJustified(15, ' ', true) + "*ZZ*"
               + clean(r.isaReceiver()).leftJustified(15, ' ', true) + '*' + m_run.at.toString(QStringLiteral("yyMMdd")).toLatin1() + '*'
               + m_run.at.toString(QStringLiteral("HHmm")).toLatin1() + "*^*00501*" + control + "*0*P*:~\n";
        out += "GS*HC*" + clean(r.applicationSender.isEmpty() ? r.isaSender() : r.applicationSender) + '*'
               + clean(r.applicationReceiver.isEmpty() ? r.isaReceiver() : r.applicationReceiver) + '*' + date8(m_run.at.date()) + '*'
               + m_run.at.toString(QStringLiteral("HHmm")).toLatin1() + '*' + QByteArray::number(r.controlNumber) + "*X*005010X222A1~\n";
        // The "0001" control here is the one finish repeats in SE.
        seg({"ST", "837", "0001", "005010X222A1"});
        seg({"BHT", "0019", "00", QByteArray::number(m_run.batch) + '-' + QByteArray::number(r.controlNumber), date8(m_run.at.date()),
             m_run.at.toString(QStringLiteral("HHmm")).toLatin1(), "CH"});
        seg({"NM1", "41", "2", clean(claim.practiceName), "", "", "", "", "46", clean(r.submitterId)});
        const QByteArray phone = digits(claim.practicePhone);
        // PER leaves off the TE qualifier and number when the practice phone has no digits.
        if (phone.isEmpty())
            seg({"PER", "IC", clean(claim.practiceName)});
        else
            seg({"PER", "IC", clean(claim.practiceName), "TE", phone});
        seg({"NM1", "40", "2", clean(r.name), "", "", "", "", "46", clean(r.receiverId.isEmpty() ? r.isaReceiver() : r.receiverId)});
        f->headerWritten = true;
    }

    // 2000A billing provider.
    const QByteArray billing = billingKey(claim);
    // A new 2000A loop starts only when the billing provider differs from the previous claim's.
    // Claims for providers A, A, B, A therefore open three loops.
    if (billing != f->lastBilling) {
        // HL numbers rise through the whole file, and each child names its parent's number.
        f->billingHl = ++f->hl;
        seg({"HL", QByteArray::number(f->billingHl), "", "20", "1"});
        if (!claim.rendering.taxonomy.isEmpty())
            seg({"PRV", "BI", "PXC", clean(claim.rendering.taxonomy)});
        seg({"NM1", "85", "2", clean(claim.practiceName), "", "", "", "", "XX", clean(claim.practiceNpi)});
        seg({"N3", clean(claim.practiceAddress.street1), clean(claim.practiceAddress.street2)});
        seg({"N4", clean(claim.practiceAddress.city), clean(claim.practiceAddress.state), digits(claim.practiceAddress.zip)});
        seg({"REF", "EI", digits(claim.practiceTaxId)});
        f->lastBilling = billing;
    }

    // 2000B subscriber, 2000C patient.
    const Payer& payer = claim.billed();
    const bool self = isSelf(payer);
    // The last HL element is "1" when a patient loop (2000C) follows, which happens only when the
    // patient is not the insured.
    const int subscriberHl = ++f->hl;
    seg({"HL", QByteArray::number(subscriberHl), QByteArray::number(f->billingHl), "22", self ? "0" : "1"});
    // SBR02 is "18" only when the patient is the insured; otherwise it is left empty and the PAT
    // segment carries the relationship.
    seg({"SBR", responsibility(claim.position), self ? "18" : "", clean(payer.groupNumber), "", "", "", "", "", filing(payer.type)});
    nameAndAddress(seg, "IL", payer.insured, "MI", payer.policyNumber);
    seg({"DMG", "D8", date8(payer.insured.birth), sexCode(payer.insured.sex)});
    seg({"NM1", "PR", "2", clean(payer.name), "", "", "", "", "PI", clean(payer.payerId)});
    if (!self) {
        seg({"HL", QByteArray::number(++f->hl), QByteArray::number(subscriberHl), "23", "0"});
        seg({"PAT", patientRelation(payer.relationship)});
        nameAndAddress(seg, "QC", claim.patient, "", QString());
        seg({"DMG", "D8", date8(claim.patient.birth), sexCode(claim.patient.sex)});
    }

    // 2300 claim.
    const QByteArray place = claim.lines.isEmpty() || claim.lines.first().placeOfService.isEmpty()
                                 ? QByteArray("11") : clean(claim.lines.first().placeOfService);
    const QByteArray frequency = claim.frequency.isEmpty() ? QByteArray("1") : clean(claim.frequency);
    seg({"CLM", QByteArray::number(claim.number), amount(claim.total()), "", "",
         place + Component + 'B' + Component + frequency, "Y", payer.acceptAssignment ? "A" : "C",
         payer.acceptAssignment ? "Y" : "N", claim.patientSignatureOnFile ? "Y" : "I"});
    // CLM always ends at CLM09 (it is "Y" or "I"), so after "~\n" is cut, "**" leaves CLM10 empty
    // and puts the causes in CLM11. Example: employment-related with an accident of "Yes" gives
    // "EM:OA".
    if (claim.relatedToEmployment || claim.relatedToAccident == QLatin1String("Yes") || claim.relatedToAccident == QLatin1String("Auto")) {
        // Related causes sit in CLM11; rewrite the segment just written with them.
        QByteArray causes = claim.relatedToEmployment ? QByteArray("EM") : QByteArray();
        if (claim.relatedToAccident == QLatin1String("Auto"))
            causes += (causes.isEmpty() ? "" : ":") + QByteArray("AA::") + clean(claim.accidentState);
        else if (claim.relatedToAccident == QLatin1String("Yes"))
            causes += (causes.isEmpty() ? "" : ":") + QByteArray("OA");
        out.chop(2);   // "~\n"
        out += "**" + causes + "~\n";
    }
    // Diagnoses without the blank slots, principal first; the lines point into this list.
    QList<int> slot(claim.diagnoses.size() + 1, 0);
    QByteArray hi = "HI";
    int k = 0;
    for (int d = 0; d < claim.diagnoses.size(); ++d) {
        if (claim.diagnoses[d].isEmpty())
            continue;
        slot[d + 1] = ++k;
        QByteArray code = clean(claim.diagnoses[d]);
        code.replace('.', "");
        hi += Element + QByteArray(k == 1 ? "ABK" : "ABF") + Component + code;
    }
    // HI is built by hand, so it is counted by hand; with no diagnoses at all it is still written,
    // as "HI~".
    out += hi + Terminator + '\n';
    ++count;
    if (claim.referring.present() && !claim.referring.npi.isEmpty())
        seg({"NM1", "DN", "1", clean(claim.referring.last), clean(claim.referring.first), clean(claim.referring.middle), "", "", "XX",
             clean(claim.referring.npi)});
    // The rendering provider is sent only when its NPI differs from the billing NPI.
    if (claim.rendering.present() && claim.rendering.npi != claim.practiceNpi) {
        seg({"NM1", "82", "1", clean(claim.rendering.last), clean(claim.rendering.first), clean(claim.rendering.middle), "", "", "XX",
             clean(claim.rendering.npi)});
        if (!claim.rendering.taxonomy.isEmpty())
            seg({"PRV", "PE", "PXC", clean(claim.rendering.taxonomy)});
    }
    // The facility loop is keyed on the facility code, and the XX qualifier is sent only with an
    // NPI.
    if (!claim.facility.code.isEmpty()) {
        seg({"NM1", "77", "2", clean(claim.facility.name), "", "", "", "", claim.facility.npi.isEmpty() ? "" : "XX", clean(claim.facility.npi)});
        seg({"N3", clean(claim.facility.address.street1), clean(claim.facility.address.street2)});
        seg({"N4", clean(claim.facility.address.city), clean(claim.facility.address.state), digits(claim.facility.address.zip)});
    }
    // 2320/2330 earlier payers of a secondary or tertiary claim.
    for (int p = 1; p < claim.position; ++p) {
        const Payer& other = claim.payers[p - 1];
        if (!other.present())
            continue;
        seg({"SBR", responsibility(p), isSelf(other) ? "18" : patientRelation(other.relationship), clean(other.groupNumber), "", "", "", "", "",
             filing(other.type)});
        Currency adjusted;
        for (const Line& l : claim.lines)
            adjusted += l.earlier[p - 1].adjusted;
        // The claim-level amount that payer p paid.
        seg({"AMT", "D", amount(claim.paidBy(p))});
        seg({"OI", "", "", "Y", "", "", "Y"});
        seg({"NM1", "IL", "1", clean(other.insured.last), clean(other.insured.first), clean(other.insured.middle), "", "", "MI",
             clean(other.policyNumber)});
        seg({"NM1", "PR", "2", clean(other.name), "", "", "", "", "PI", clean(other.payerId)});
    }
    // 2400 service lines.
    int lx = 0;
    for (const Line& l : claim.lines) {
        seg({"LX", QByteArray::number(++lx)});
        QByteArray pointers;
        // Only pointers to non-blank diagnoses are kept, renumbered through slot, and at most four
        // of them (adding stops once three ':' are present). {1,2,3,4,5} gives "1:2:3:4", and with
        // none left the pointer defaults to "1".
        for (int p : l.pointers) {
            if (p < slot.size() && slot[p] > 0 && pointers.count(Component) < 3)
                pointers += (pointers.isEmpty() ? QByteArray() : QByteArray(1, Component)) + QByteArray::number(slot[p]);
        }
        if (pointers.isEmpty())
            pointers = "1";
        // SV1 repeats a place of service only when it differs from the claim's.
        seg({"SV1", procedure(l), amount(l.amount), "UN", number(l.units),
             l.placeOfService.isEmpty() || clean(l.placeOfService) == place ? QByteArray() : clean(l.placeOfService), "", pointers});
        // A range (RD8) is sent only when the to date is valid and differs from the from date.
        if (l.to.isValid() && l.to != l.from)
            seg({"DTP", "472", "RD8", date8(l.from) + '-' + date8(l.to)});
        else
            seg({"DTP", "472", "D8", date8(l.from)});
        // The per-line adjudication of each earlier payer; it is left out when that payer neither
        // paid nor adjusted the line.
        for (int p = 1; p < claim.position; ++p) {
            const Payer& other = claim.payers[p - 1];
            const LineAdjudication& a = l.earlier[p - 1];
            if (!other.present() || (a.paid.isZero() && a.adjusted.isZero()))
                continue;
            seg({"SVD", clean(other.payerId), amount(a.paid), procedure(l), "", number(l.units)});
            // Example: a charge of 100 with 60 paid and 25 written off gives CAS*CO*45*25 and then
            // CAS*PR*2*15.
            if (!a.adjusted.isZero())
                seg({"CAS", "CO", "45", amount(a.adjusted)});
            // What neither paid nor wrote off is the patient's share under that payer; stating it
            // makes the line balance (charge = paid + adjustments), as receivers check.
            if (const Currency rest = l.amount - a.paid - a.adjusted; rest > Currency())
                seg({"CAS", "PR", "2", amount(rest)});
            // Falls back to the run date when the payment date is not known.
            seg({"DTP", "573", "D8", date8(a.paidOn.isValid() ? a.paidOn : m_run.at.date())});
        }
    }
    // After a failed write, m_fatal is set and the claim is taken back before the error goes on to
    // the caller.
    try {
        f->write(out);
    } catch (const ClaimOutputError&) {
        // A short write cannot be told from a full disk: no later claim gets further.
        m_fatal = true;
        f->rewind();
        m_staged = nullptr;
        throw;
    }
    // The counters move only after the bytes are written, so a rewind never has to undo them.
    f->segments += count;
    ++f->claims;
}

// Accepts the staged claim; a later drop can no longer take it back.
void Writer::keep() { m_staged = nullptr; }

// Does nothing when nothing is staged, including after keep.
void Writer::drop()
{
    File* f = m_staged;
    m_staged = nullptr;
    if (f)
        f->rewind();
}

// A file whose claims were all dropped has claims == 0; it is deleted, together with any envelope
// it had.
QStringList Writer::finish()
{
    QStringList written;
    for (auto& f : m_files) {
        if (f->claims == 0) {
            f->file.close();
            QFile::remove(f->partPath);
            continue;
        }
        QByteArray out;
        // segments + 1 counts the SE itself. GE and IEA each report one set or group under the
        // receiver's control number.
        out += "SE*" + QByteArray::number(f->segments + 1) + "*0001~\n";
        out += "GE*1*" + QByteArray::number(f->receiver.controlNumber) + "~\n";
        out += "IEA*1*" + QByteArray::number(f->receiver.controlNumber).rightJustified(9, '0') + "~\n";
        f->write(out);
        if (!f->file.flush())
            throw ClaimOutputError(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(f->partPath), f->file.errorString()));
        // The data is synced to disk before the rename, so a file under its final name holds the
        // whole interchange.
        if (::fsync(f->file.handle()) != 0)
            throw ClaimOutputError(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(f->partPath), QString::fromLocal8Bit(strerror(errno))));
        f->file.close();
        // An existing file with the final name is never overwritten; the run fails instead.
        if (QFile::exists(f->finalPath) || !QFile::rename(f->partPath, f->finalPath))
            throw ClaimOutputError(QStringLiteral("Could not create %1").arg(QDir::toNativeSeparators(f->finalPath)));
        written << f->finalPath;
    }
    // Once a file is under its final name it is the run's; the part files are gone.
    m_files.clear();
    return written;
}

// Closes and deletes every part file and forgets the staged claim, so a later drop does nothing.
void Writer::abandon()
{
    for (auto& f : m_files) {
        if (f->file.isOpen())
            f->file.close();
        QFile::remove(f->partPath);
    }
    m_files.clear();
    m_staged = nullptr;
}

// ISA has a fixed width of 106 characters: the element separator is character 3 and the segment
// terminator is character 105. Segments are split on the terminator and trimmed, which removes the
// newlines.
Reading read(const QByteArray& text)
{
    Reading r;
    if (text.size() < 106 || !text.startsWith("ISA")) {
        r.problems << QStringLiteral("The file does not begin with an ISA segment");
        return r;
    }
    const char element = text[3];
    const char terminator = text[105];
    for (QByteArray s : text.split(terminator)) {
        s = s.trimmed();
        if (s.isEmpty())
            continue;
        QStringList e;
        for (const QByteArray& part : s.split(element))
            e << QString::fromLatin1(part);
        r.segments << e;
    }
    QString isaControl, gsControl, stControl;
    int groups = 0, sets = 0, inSet = 0;
    bool open = false;
    for (const QStringList& s : std::as_const(r.segments)) {
        const QString& id = s.first();
        // inSet counts from ST through SE: ST sets it to 1 and every later segment adds one. So
        // ST, BHT, SE gives 3, and "SE*3" passes.
        if (open)
            ++inSet;
        if (id == QLatin1String("ISA")) {
            // Element 13 because element 0 is the segment ID itself.
            isaControl = s.value(13);
            groups = 0;
        } else if (id == QLatin1String("GS")) {
            gsControl = s.value(6);
            ++groups;
            sets = 0;
        } else if (id == QLatin1String("ST")) {
            stControl = s.value(2);
            ++sets;
            open = true;
            inSet = 1;
        } else if (id == QLatin1String("CLM")) {
            // Claims are counted by their CLM segments.
            ++r.claims;
        } else if (id == QLatin1String("SE")) {
            if (s.value(1).toInt() != inSet)
                r.problems << QStringLiteral("SE says %1 segments, the set has %2").arg(s.value(1)).arg(inSet);
            if (s.value(2) != stControl)
                r.problems << QStringLiteral("SE control %1 differs from ST control %2").arg(s.value(2), stControl);
            open = false;
        } else if (id == QLatin1String("GE")) {
            if (s.value(1).toInt() != sets)
                r.problems << QStringLiteral("GE says %1 transaction sets, the group has %2").arg(s.value(1)).arg(sets);
            if (s.value(2) != gsControl)
                r.problems << QStringLiteral("GE control %1 differs from GS control %2").arg(s.value(2), gsControl);
        } else if (id == QLatin1String("IEA")) {
            if (s.value(1).toInt() != groups)
                r.problems << QStringLiteral("IEA says %1 groups, the interchange has %2").arg(s.value(1)).arg(groups);
            if (s.value(2) != isaControl)
                r.problems << QStringLiteral("IEA control %1 differs from ISA control %2").arg(s.value(2), isaControl);
        }
    }
    if (open)
        r.problems << QStringLiteral("A transaction set has no SE");
    // An empty reading or one whose last segment is not IEA is reported; nothing after IEA is
    // allowed.
    if (r.segments.isEmpty() || r.segments.last().first() != QLatin1String("IEA"))
        r.problems << QStringLiteral("The interchange does not end with IEA");
    return r;
}

} // namespace Claim837
