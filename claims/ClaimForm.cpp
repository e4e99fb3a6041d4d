/*
 * Lays claims out on the 1500 claim form, either drawn over a blank form or as data alone for
 * preprinted paper, which the user's saved offset shifts into place. A small typewriter grid (x,
 * y, w) turns form columns and lines into millimetres, and Page collects frame, caption and data
 * elements on that grid into one FormBlock. pages() gives a claim one FormBlock for each group of
 * LinesPerForm service lines, repeats the header items on every one and puts the totals on the
 * last. document() joins the pages of several claims into a report with no margins, header or
 * footer. Output checks the folder in open, builds each claim's pages with stage, keeps or drops
 * them with keep and drop, and finish hands everything kept to the save callback, which writes a
 * file or, when the path is empty, prints.
 */
#include "ClaimForm.h"

#include "ReportBuilder.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

using namespace ClaimOut;
using namespace Report;

namespace ClaimForm {

namespace {

// The form is laid out on the typewriter grid it was designed for: ten characters to the inch
// across, six lines to the inch down, column 1 a quarter inch from the paper's left edge.
constexpr double ColumnWidth = 2.54;
constexpr double LineHeight = 25.4 / 6;
// A quarter inch is 6.35 mm.
constexpr double LeftEdge = 6.35;
constexpr double TopEdge = 4.2;
constexpr int LastColumn = 81;   // the right edge of the form

// Columns and lines count from 1 and may be fractional. For example x(11) = 6.35 + 10 × 2.54 =
// 31.75 mm and y(7) = 4.2 + 6 × 4.233 ≈ 29.6 mm. w() has no edge term because it gives a width,
// not a position.
double x(double column) { return LeftEdge + (column - 1) * ColumnWidth; }
double y(double line) { return TopEdge + (line - 1) * LineHeight; }
double w(double columns) { return columns * ColumnWidth; }

// Values print in monospace to match the typewriter grid. Amounts are right-aligned so the dollars
// end at the field's edge. The form's own printed text is small.
const TextStyle Data{FontRole::Mono};
const TextStyle DataRight{FontRole::Mono, false, Align::Right};
const TextStyle Caption{FontRole::Small};
// Maps diagnosis indexes 0..11 and line pointers 1..12 to the form's letters A..L.
const char* const Letters = "ABCDEFGHIJKL";

// Everything on the form goes through this except phones, NPIs and the tax ID.
QString up(const QString& s) { return s.trimmed().toUpper(); }

// Builds "LAST, FIRST, MIDDLE" and skips any empty part. For example, last "Smith", first "Ann"
// and no middle gives "SMITH, ANN".
QString personName(const Person& p)
{
    QString name = up(p.last);
    if (!p.first.isEmpty())
        name += QStringLiteral(", ") + up(p.first);
    if (!p.middle.isEmpty())
        name += QStringLiteral(", ") + up(p.middle);
    return name;
}

// An invalid date gives an empty string, and data() draws nothing for that, so the field stays
// blank. Birth dates use the four-digit year and service lines the two-digit year.
QString dateText(QDate d, bool longYear)
{
    return d.isValid() ? d.toString(longYear ? QStringLiteral("MM dd yyyy") : QStringLiteral("MM dd yy")) : QString();
}

// The raw value is divided by 100 to get cents, rounding half away from zero. Integer division
// truncates toward zero, so negative values subtract 50 where positive ones add it. For example,
// raw 123456 gives (123456 + 50) / 100 = 1235 cents and prints "12 35".
QString money(Currency value, bool withCents = true)
{
    const std::int64_t cents = (value.raw() >= 0 ? value.raw() + 50 : value.raw() - 50) / 100;
    const QString whole = QString::number(cents / 100);
    // The space stands where the form has its dollars/cents divider. Without cents only the whole
    // dollars are returned, and the caller writes the cents in their own column.
    return withCents ? whole + QLatin1Char(' ') + QStringLiteral("%1").arg(std::abs(cents % 100), 2, 10, QLatin1Char('0')) : whole;
}

// Writes one form page.
class Page
{
public:
    // A full form is printed together with its own background, so it needs no offset. On
    // preprinted paper the saved offset shifts every element to meet the printed boxes.
    explicit Page(const Options& o)
    {
        m_form.offset = o.fullForm ? QPointF() : o.offset;
        m_form.drawBackground = o.fullForm;
        m_form.ownPage = true;
    }

    // Data at a grid position.
    void data(double column, double line, double columns, const QString& text, const TextStyle& style = Data)
    {
        // Empty text adds no element at all. The 0.6 mm drop sits the text on the line, and the
        // false background flag marks it as data rather than part of the blank form.
        if (!text.isEmpty())
            add(FormElement::Kind::Text, QRectF(x(column), y(line) + 0.6, w(columns), lineHeight(style.role)), text, style, false);
    }
    void mark(double column, double line, bool on)
    {
        // The check box is 0.9 column wide and 0.7 line high, set 0.15 line down. Its frame is
        // added as a background element, like the blank form, and the X goes in as data in the
        // same column.
        box(column, line + 0.15, 0.9, 0.7);
        if (on)
            data(column, line, 1, QStringLiteral("X"));
    }
    // The blank form: a field's frame and its caption at the top-left.
    void field(double c1, double l1, double c2, double l2, const QString& caption)
    {
        // The frame runs from corner (c1, l1) to corner (c2, l2). Its caption is inset 0.5 mm and
        // made 1 mm narrower than the field so it stays inside the frame.
        add(FormElement::Kind::Box, QRectF(QPointF(x(c1), y(l1)), QPointF(x(c2), y(l2))), {}, {}, true, 0.2);
        if (!caption.isEmpty())
            add(FormElement::Kind::Text, QRectF(x(c1) + 0.5, y(l1) + 0.1, w(c2 - c1) - 1, lineHeight(FontRole::Small)), caption, Caption, true);
    }
    void caption(double column, double line, double columns, const QString& text, TextStyle style = Caption)
    {
        // The style is taken by value so callers can pass a braced TextStyle in place.
        add(FormElement::Kind::Text, QRectF(x(column), y(line) + 0.3, w(columns), lineHeight(style.role)), text, style, true);
    }
    void box(double column, double line, double columns, double lines, bool shaded = false)
    {
        // The flags after the pen width are background, dashed and shaded, in the order vrule and
        // box pass them.
        FormElement e{FormElement::Kind::Box, QRectF(x(column), y(line), w(columns), lines * LineHeight), {}, {}, 0.2, true, false, shaded};
        m_form.elements << e;
    }
    void rule(double c1, double l, double c2, double pen = 0.2)
    {
        m_form.elements << FormElement{FormElement::Kind::Line, QRectF(QPointF(x(c1), y(l)), QPointF(x(c2), y(l))), {}, {}, pen, true, false, false};
    }
    void vrule(double c, double l1, double l2, bool dashed = false)
    {
        m_form.elements << FormElement{FormElement::Kind::Line, QRectF(QPointF(x(c), y(l1)), QPointF(x(c), y(l2))), {}, {}, 0.2, true, dashed, false};
    }
    // Returns a copy, so the Page can still be added to afterwards.
    FormBlock build() const { return m_form; }

private:
    // Text elements are never dashed or shaded.
    void add(FormElement::Kind kind, QRectF rect, const QString& text, const TextStyle& style, bool background, double pen = 0)
    {
        m_form.elements << FormElement{kind, rect, text, style, pen, background, false, false};
    }
    FormBlock m_form;
};

// Only called for a full form. It uses the same grid as the data that pages() writes, so the
// frames and the values line up.
void drawBlankForm(Page& p)
{
    p.caption(1, 6, 40, QStringLiteral("HEALTH INSURANCE CLAIM FORM"), {FontRole::Heading, true});
    p.caption(1, 7, 48, QStringLiteral("APPROVED BY NATIONAL UNIFORM CLAIM COMMITTEE (NUCC) 02/12"));
    p.caption(LastColumn - 8, 1, 8, QStringLiteral("CARRIER"), {FontRole::Small, true, Align::Right});
    p.vrule(LastColumn, 1, 8);
    p.caption(LastColumn - 14, 7, 14, QStringLiteral("PICA"), {FontRole::Small, true, Align::Right});

    // Top: program and insured's ID.
    p.field(1, 8, 50, 10, QStringLiteral("1. MEDICARE   MEDICAID   TRICARE   CHAMPVA   GROUP HEALTH PLAN   FECA BLK LUNG   OTHER"));
    p.field(50, 8, LastColumn, 10, QStringLiteral("1a. INSURED'S I.D. NUMBER          (For Program in Item 1)"));
    p.field(1, 10, 30, 12, QStringLiteral("2. PATIENT'S NAME (Last Name, First Name, Middle Initial)"));
    p.field(30, 10, 50, 12, QStringLiteral("3. PATIENT'S BIRTH DATE        SEX"));
    p.field(50, 10, LastColumn, 12, QStringLiteral("4. INSURED'S NAME (Last Name, First Name, Middle Initial)"));
    p.field(1, 12, 30, 14, QStringLiteral("5. PATIENT'S ADDRESS (No., Street)"));
    p.field(30, 12, 50, 14, QStringLiteral("6. PATIENT RELATIONSHIP TO INSURED"));
    p.field(50, 12, LastColumn, 14, QStringLiteral("7. INSURED'S ADDRESS (No., Street)"));
    p.field(1, 14, 25, 16, QStringLiteral("CITY"));
    p.field(25, 14, 30, 16, QStringLiteral("STATE"));
    p.field(30, 14, 50, 18, QStringLiteral("8. RESERVED FOR NUCC USE"));
    p.field(50, 14, 73, 16, QStringLiteral("CITY"));
    p.field(73, 14, LastColumn, 16, QStringLiteral("STATE"));
    p.field(1, 16, 15, 18, QStringLiteral("ZIP CODE"));
    p.field(15, 16, 30, 18, QStringLiteral("TELEPHONE (Include Area Code)"));
    p.field(50, 16, 65, 18, QStringLiteral("ZIP CODE"));
    p.field(65, 16, LastColumn, 18, QStringLiteral("TELEPHONE (Include Area Code)"));
    p.field(1, 18, 30, 20, QStringLiteral("9. OTHER INSURED'S NAME (Last Name, First Name, Middle Initial)"));
    p.field(30, 18, 50, 28, QStringLiteral("10. IS PATIENT'S CONDITION RELATED TO:"));
    p.field(50, 18, LastColumn, 20, QStringLiteral("11. INSURED'S POLICY GROUP OR FECA NUMBER"));
    p.field(1, 20, 30, 22, QStringLiteral("a. OTHER INSURED'S POLICY OR GROUP NUMBER"));
    p.caption(30, 20, 20, QStringLiteral("a. EMPLOYMENT? (Current or Previous)"));
    p.field(50, 20, LastColumn, 22, QStringLiteral("a. INSURED'S DATE OF BIRTH              SEX"));
    p.field(1, 22, 30, 24, QStringLiteral("b. RESERVED FOR NUCC USE"));
    p.caption(30, 22, 20, QStringLiteral("b. AUTO ACCIDENT?        PLACE (State)"));
    p.field(50, 22, LastColumn, 24, QStringLiteral("b. OTHER CLAIM ID (Designated by NUCC)"));
    p.field(1, 24, 30, 26, QStringLiteral("c. RESERVED FOR NUCC USE"));
    p.caption(30, 24, 20, QStringLiteral("c. OTHER ACCIDENT?"));
    p.field(50, 24, LastColumn, 26, QStringLiteral("c. INSURANCE PLAN NAME OR PROGRAM NAME"));
    p.field(1, 26, 30, 28, QStringLiteral("d. INSURANCE PLAN NAME OR PROGRAM NAME"));
    p.caption(30, 26, 20, QStringLiteral("10d. CLAIM CODES (Designated by NUCC)"));
    p.field(50, 26, LastColumn, 28, QStringLiteral("d. IS THERE ANOTHER HEALTH BENEFIT PLAN?"));
    for (double l : {20.0, 22.0, 24.0, 26.0})
        p.rule(30, l, 50);
    // YES/NO captions for 10a–10c. The matching boxes are marked at columns 39 and 45 in pages().
    for (const double yes : {21.0, 23.0, 25.0}) {
        p.caption(36.2, yes, 4, QStringLiteral("YES"));
        p.caption(42.2, yes, 4, QStringLiteral("NO"));
    }

    p.field(1, 28, 50, 32, QStringLiteral("12. PATIENT'S OR AUTHORIZED PERSON'S SIGNATURE"));
    p.caption(2, 29, 48, QStringLiteral("I authorize the release of any medical or other information necessary to process this claim."));
    p.caption(2, 31, 6, QStringLiteral("SIGNED"));
    p.caption(30, 31, 5, QStringLiteral("DATE"));
    p.field(50, 28, LastColumn, 32, QStringLiteral("13. INSURED'S OR AUTHORIZED PERSON'S SIGNATURE"));
    p.caption(51, 29, 30, QStringLiteral("I authorize payment of medical benefits to the undersigned physician or supplier."));
    p.caption(51, 31, 6, QStringLiteral("SIGNED"));

    p.field(1, 32, 25, 34, QStringLiteral("14. DATE OF CURRENT ILLNESS, INJURY, or PREGNANCY (LMP)"));
    p.field(25, 32, 50, 34, QStringLiteral("15. OTHER DATE"));
    p.field(50, 32, LastColumn, 34, QStringLiteral("16. DATES PATIENT UNABLE TO WORK IN CURRENT OCCUPATION"));
    p.field(1, 34, 30, 36, QStringLiteral("17. NAME OF REFERRING PROVIDER OR OTHER SOURCE"));
    p.field(30, 34, 50, 36, QStringLiteral("17a.            17b. NPI"));
    p.field(50, 34, LastColumn, 36, QStringLiteral("18. HOSPITALIZATION DATES RELATED TO CURRENT SERVICES"));
    p.field(1, 36, 50, 38, QStringLiteral("19. ADDITIONAL CLAIM INFORMATION (Designated by NUCC)"));
    p.field(50, 36, LastColumn, 38, QStringLiteral("20. OUTSIDE LAB?                $ CHARGES"));
    p.field(1, 38, 50, 42, QStringLiteral("21. DIAGNOSIS OR NATURE OF ILLNESS OR INJURY  Relate A-L to service line below (24E)     ICD Ind."));
    p.field(50, 38, LastColumn, 40, QStringLiteral("22. RESUBMISSION CODE      ORIGINAL REF. NO."));
    p.field(50, 40, LastColumn, 42, QStringLiteral("23. PRIOR AUTHORIZATION NUMBER"));
    for (int i = 0; i < 12; ++i)
        p.caption(2 + (i % 4) * 12, 39 + i / 4, 2, QStringLiteral("%1.").arg(QLatin1Char(Letters[i])));

    // Service lines: the heading, then six lines, each under a shaded supplemental row.
    p.field(1, 42, LastColumn, 56, QString());
    p.caption(1.3, 42, 16, QStringLiteral("24. A.  DATE(S) OF SERVICE"));
    p.caption(1.3, 43, 8, QStringLiteral("From MM DD YY"));
    p.caption(10, 43, 8, QStringLiteral("To MM DD YY"));
    p.caption(19, 42, 3, QStringLiteral("B."));
    p.caption(18.6, 43, 3, QStringLiteral("POS"));
    p.caption(22, 42, 3, QStringLiteral("C."));
    p.caption(21.7, 43, 3, QStringLiteral("EMG"));
    p.caption(25, 42, 20, QStringLiteral("D. PROCEDURES, SERVICES, OR SUPPLIES"));
    p.caption(25, 43, 20, QStringLiteral("CPT/HCPCS         MODIFIER"));
    p.caption(44.3, 42, 6, QStringLiteral("E. DIAGNOSIS"));
    p.caption(44.3, 43, 6, QStringLiteral("POINTER"));
    p.caption(50.3, 42, 10, QStringLiteral("F."));
    p.caption(50.3, 43, 10, QStringLiteral("$ CHARGES"));
    p.caption(60.3, 42, 4, QStringLiteral("G. DAYS"));
    p.caption(60.3, 43, 4, QStringLiteral("UNITS"));
    p.caption(64.3, 42, 3, QStringLiteral("H."));
    p.caption(66.3, 42, 3, QStringLiteral("I."));
    p.caption(66.3, 43, 3, QStringLiteral("QUAL."));
    p.caption(69.3, 42, 12, QStringLiteral("J. RENDERING"));
    p.caption(69.3, 43, 12, QStringLiteral("PROVIDER ID. #"));
    for (int i = 0; i < LinesPerForm; ++i) {
        const double top = 44 + 2 * i;
        p.box(1, top, LastColumn - 1, 1, true);
        p.rule(1, top + 2, LastColumn);
        p.caption(LastColumn - 1.2, top + 1, 1.2, QString::number(i + 1), {FontRole::Small, true});
    }
    for (double c : {10.0, 18.5, 21.5, 25.0, 31.0, 34.0, 37.0, 40.0, 44.0, 50.0, 60.0, 64.0, 66.0, 69.0})
        p.vrule(c, 44, 56);
    // The dollars, right-aligned up to column 57.2, sit left of this dashed divider and the cents,
    // at 57.5, sit right of it.
    p.vrule(57.3, 45, 56, true);   // cents

    p.field(1, 56, 22, 58, QStringLiteral("25. FEDERAL TAX I.D. NUMBER   SSN  EIN"));
    p.field(22, 56, 36, 58, QStringLiteral("26. PATIENT'S ACCOUNT NO."));
    p.field(36, 56, 49, 58, QStringLiteral("27. ACCEPT ASSIGNMENT?"));
    p.field(49, 56, 61, 58, QStringLiteral("28. TOTAL CHARGE"));
    p.field(61, 56, 72, 58, QStringLiteral("29. AMOUNT PAID"));
    p.field(72, 56, LastColumn, 58, QStringLiteral("30. Rsvd for NUCC"));
    p.caption(37.2, 57, 3, QStringLiteral("YES"));
    p.caption(43.2, 57, 3, QStringLiteral("NO"));
    p.field(1, 58, 22, 64, QStringLiteral("31. SIGNATURE OF PHYSICIAN OR SUPPLIER INCLUDING DEGREES OR CREDENTIALS"));
    p.field(22, 58, 49, 64, QStringLiteral("32. SERVICE FACILITY LOCATION INFORMATION"));
    p.field(49, 58, LastColumn, 64, QStringLiteral("33. BILLING PROVIDER INFO & PH #"));
    p.caption(1.3, 63, 6, QStringLiteral("SIGNED"));
    p.caption(12, 63, 5, QStringLiteral("DATE"));
    p.caption(22.3, 63, 3, QStringLiteral("a."));
    p.caption(49.3, 63, 3, QStringLiteral("a."));
    p.caption(1, 64.3, 50, QStringLiteral("NUCC Instruction Manual available at: www.nucc.org"));
    p.caption(50, 64.3, 31, QStringLiteral("APPROVED OMB-0938-1197 FORM 1500 (02-12)"), {FontRole::Small, false, Align::Right});
}

// Uppercased so the program tests in pages() match in any letter case.
QString programOf(const Payer& payer)
{
    return payer.type.toUpper();
}

} // namespace

// Offsets are stored as integers in tenths, so a stored 25 reads back as 2.5.
QPointF savedOffset(Settings& settings)
{
    const QString key = Settings::dialogKey(QStringLiteral("Claim Form"));
    return {settings.readInt(key, QStringLiteral("Horizontal Offset")) / 10.0, settings.readInt(key, QStringLiteral("Vertical Offset")) / 10.0};
}

// Rounds to the nearest tenth. For example 1.26 is stored as 13 and reads back as 1.3.
void saveOffset(Settings& settings, QPointF offset)
{
    const QString key = Settings::dialogKey(QStringLiteral("Claim Form"));
    settings.writeInt(key, QStringLiteral("Horizontal Offset"), int(std::lround(offset.x() * 10)));
    settings.writeInt(key, QStringLiteral("Vertical Offset"), int(std::lround(offset.y() * 10)));
}

QList<FormBlock> pages(const Claim& claim, const Options& options)
{
    QList<FormBlock> out;
    // The billed payer supplies the carrier block, the program box, the policy and group numbers
    // and the assignment answer.
    const Payer& payer = claim.billed();
    const Person& insured = payer.insured;
    // Rounds the line count up to whole forms, with at least one form so a claim with no lines
    // still prints. If LinesPerForm is 6, 13 lines give (13 + 5) / 6 = 3 forms.
    const int forms = std::max<int>(1, int((claim.lines.size() + LinesPerForm - 1) / LinesPerForm));
    for (int form = 0; form < forms; ++form) {
        Page p(options);
        if (options.fullForm)
            drawBlankForm(p);
        const bool last = form == forms - 1;

        // Carrier block.
        p.data(50, 2, 31, up(payer.name));
        p.data(50, 3, 31, up(payer.address.street1));
        p.data(50, 4, 31, up(payer.address.street2));
        // The space after the city is added only when there is a city, so an empty city does not
        // leave a leading space.
        p.data(50, 5, 31, up(payer.address.city) + (payer.address.city.isEmpty() ? QString() : QStringLiteral(" ")) + up(payer.address.state) +
                               QStringLiteral(" ") + up(payer.address.zip));

        // 1, 1a.
        const QString program = programOf(payer);
        // Each program box is tested on its own by substring, so a type naming two programs marks
        // both. The group box is the fallback when none match, and the OTHER box is always left
        // unmarked.
        const bool medicare = program.contains(QLatin1String("MEDICARE")), medicaid = program.contains(QLatin1String("MEDICAID"));
        const bool tricare = program.contains(QLatin1String("TRICARE")) || program.contains(QLatin1String("CHAMPUS"));
        const bool champva = program.contains(QLatin1String("CHAMPVA"));
        const bool feca = program.contains(QLatin1String("FECA"));
        const bool group = !medicare && !medicaid && !tricare && !champva && !feca;
        p.mark(2, 9, medicare);
        p.mark(8.5, 9, medicaid);
        p.mark(15, 9, tricare);
        p.mark(21, 9, champva);
        p.mark(27.5, 9, group);
        p.mark(37.5, 9, feca);
        p.mark(45, 9, false);
        p.data(51, 9, 30, up(payer.policyNumber));

        // 2-7.
        p.data(2, 11, 28, personName(claim.patient));
        p.data(31, 11, 11, dateText(claim.patient.birth, true));
        p.caption(43.3, 11, 1, QStringLiteral("M"));
        p.mark(44.5, 11, claim.patient.sex == QLatin1String("Male"));
        p.caption(46.3, 11, 1, QStringLiteral("F"));
        p.mark(47.5, 11, claim.patient.sex == QLatin1String("Female"));
        p.data(51, 11, 30, personName(insured));
        p.data(2, 13, 28, up(claim.patient.address.street1));
        // An empty relationship counts as Self. A value that is not one of the four names marks
        // none of the boxes.
        const QString rel = payer.relationship.isEmpty() ? QStringLiteral("Self") : payer.relationship;
        for (const auto& [name, column, at] : {std::tuple{"Self", 30.5, 33.0}, std::tuple{"Spouse", 34.5, 38.8}, std::tuple{"Child", 40.5, 43.6},
                                               std::tuple{"Other", 45.0, 48.5}}) {
            p.caption(column, 13, at - column, QString::fromLatin1(name));
            p.mark(at, 13, rel.compare(QLatin1String(name), Qt::CaseInsensitive) == 0);
        }
        p.data(51, 13, 30, up(insured.address.street1));
        p.data(2, 15, 23, up(claim.patient.address.city));
        p.data(26, 15, 4, up(claim.patient.address.state));
        p.data(51, 15, 22, up(insured.address.city));
        p.data(74, 15, 7, up(insured.address.state));
        p.data(2, 17, 13, up(claim.patient.address.zip));
        p.data(16, 17, 14, claim.patient.phone);
        p.data(51, 17, 14, up(insured.address.zip));
        p.data(66, 17, 15, insured.phone);

        // 9: the other policy (for a primary claim the secondary, for later claims the primary).
        const Payer* other = nullptr;
        // Takes the first present payer, in claim.payers order, at a position other than the
        // billed one. With none, item 9 stays blank and 11d is marked NO.
        for (const Payer& candidate : claim.payers)
            if (candidate.present() && candidate.position != claim.position) {
                other = &candidate;
                break;
            }
        if (other) {
            p.data(2, 19, 28, personName(other->insured));
            // Uses the group number when the other payer has no policy number.
            p.data(2, 21, 28, up(other->policyNumber.isEmpty() ? other->groupNumber : other->policyNumber));
            p.data(2, 27, 28, up(other->name));
        }
        // 10a-c.
        p.mark(39, 21, claim.relatedToEmployment);
        // Each yes/no pair gets exactly one mark. For the accident fields, "Auto" marks 10b, "Yes"
        // marks 10c, and any other value marks NO on both.
        p.mark(45, 21, !claim.relatedToEmployment);
        const bool autoAccident = claim.relatedToAccident == QLatin1String("Auto");
        const bool otherAccident = claim.relatedToAccident == QLatin1String("Yes");
        p.mark(39, 23, autoAccident);
        p.mark(45, 23, !autoAccident);
        if (autoAccident)
            p.data(47.5, 23, 3, up(claim.accidentState));
        p.mark(39, 25, otherAccident);
        p.mark(45, 25, !otherAccident);

        // 11.
        p.data(51, 19, 30, up(payer.groupNumber));
        p.data(53, 21, 11, dateText(insured.birth, true));
        p.caption(67, 21, 1, QStringLiteral("M"));
        p.mark(68.5, 21, insured.sex == QLatin1String("Male"));
        p.caption(73, 21, 1, QStringLiteral("F"));
        p.mark(74.5, 21, insured.sex == QLatin1String("Female"));
        p.data(51, 25, 30, up(payer.name));
        p.caption(52, 27, 4, QStringLiteral("YES"));
        p.mark(55, 27, other != nullptr);
        p.caption(58, 27, 4, QStringLiteral("NO"));
        p.mark(60.5, 27, other == nullptr);

        // 12, 13.
        if (claim.patientSignatureOnFile) {
            p.data(8, 31, 20, QStringLiteral("SIGNATURE ON FILE"));
            p.data(56, 31, 20, QStringLiteral("SIGNATURE ON FILE"));
        }

        // 17.
        if (claim.referring.present()) {
            p.data(2, 35, 3, QStringLiteral("DN"));
            // Printed first name then last name, unlike personName. The DN qualifier goes before
            // the name.
            p.data(5, 35, 25, up(claim.referring.first + QLatin1Char(' ') + claim.referring.last));
            p.data(36, 35, 14, claim.referring.npi);
        }

        // 21: ICD-10 (indicator 0), diagnoses A-L; 22 for a corrected or void claim.
        p.data(47.5, 38.9, 2, QStringLiteral("0"), Data);
        for (int d = 0; d < claim.diagnoses.size() && d < 12; ++d) {
            QString code = up(claim.diagnoses[d]);
            code.remove(QLatin1Char('.'));
            p.data(3.5 + (d % 4) * 12, 39 + d / 4, 9, code);
        }
        // An empty frequency or "1" leaves item 22 blank.
        if (!claim.frequency.isEmpty() && claim.frequency != QLatin1String("1"))
            p.data(51, 39, 10, up(claim.frequency));

        // 24: this form's six lines.
        for (int i = 0; i < LinesPerForm; ++i) {
            const int index = form * LinesPerForm + i;
            if (index >= claim.lines.size())
                break;
            const Line& l = claim.lines[index];
            const double line = 45 + 2 * i;
            p.data(1.3, line, 9, dateText(l.from, false));
            // A missing end date repeats the start date, and a missing place of service prints
            // "11".
            p.data(10.3, line, 9, dateText(l.to.isValid() ? l.to : l.from, false));
            p.data(19, line, 3, l.placeOfService.isEmpty() ? QStringLiteral("11") : up(l.placeOfService));
            p.data(25.5, line, 6, up(l.procedure));
            for (int m = 0; m < 4; ++m)
                p.data(31.5 + 3 * m, line, 3, up(l.modifiers[m]));
            QString pointers;
            // Keeps pointers in 1..12, up to four letters. For example {1, 3, 13, 2, 4, 5} gives
            // "ACBD": 13 is skipped and 5 comes after the fourth letter.
            for (int ptr : l.pointers)
                if (ptr >= 1 && ptr <= 12 && pointers.size() < 4)
                    pointers += QLatin1Char(Letters[ptr - 1]);
            // A line with no usable pointer points at A.
            p.data(44.5, line, 5.5, pointers.isEmpty() ? QStringLiteral("A") : pointers);
            p.data(50, line, 7.2, money(l.amount, false), DataRight);
            // The cents are worked out from the raw value here, apart from money(). For example
            // raw 123456 gives (123506 / 100) % 100 = 35.
            p.data(57.5, line, 2.5, QStringLiteral("%1").arg(std::abs((l.amount.raw() + 50) / 100 % 100), 2, 10, QLatin1Char('0')));
            // Format 'g' with precision 4 drops trailing zeros: 1.5 prints "1.5" and 2 prints "2".
            p.data(60.2, line, 3.6, QString::number(l.units, 'g', 4), DataRight);
            // The NPI qualifier goes on the shaded row above the line, and the rendering NPI on
            // the line itself.
            p.data(66.3, line - 1, 3, QStringLiteral("NPI"));
            p.data(69.5, line, 11.5, claim.rendering.npi);
        }

        // 25-30: the totals on the claim's last form only.
        p.data(2, 57, 12, claim.practiceTaxId);
        // A tax ID is read as an EIN unless it is longer than 10 characters or starts with three
        // digits and a dash. For example "123-45-6789" marks SSN and "12-3456789" marks EIN.
        const bool ein = claim.practiceTaxId.size() <= 10 && !claim.practiceTaxId.contains(QRegularExpression(QStringLiteral("^\\d{3}-")));
        p.mark(16, 57, !ein);
        p.mark(18.5, 57, ein);
        // The chart number serves as the patient's account number.
        p.data(23, 57, 13, up(claim.patient.chart));
        p.mark(40, 57, payer.acceptAssignment);
        p.mark(46, 57, !payer.acceptAssignment);
        // Only the claim's last form gets the total. Earlier forms say CONTINUED in its place.
        if (last) {
            p.data(49.5, 57, 8.5, money(claim.total()), DataRight);
            // The amount paid is the sum of the payers ahead of this one. For example, position 3
            // adds paidBy(1) and paidBy(2). A primary claim leaves 29 blank.
            if (claim.position > 1) {
                Currency paid;
                for (int earlier = 1; earlier < claim.position; ++earlier)
                    paid += claim.paidBy(earlier);
                p.data(61.5, 57, 8, money(paid), DataRight);
            }
        } else {
            p.data(49.5, 57, 8.5, QStringLiteral("CONTINUED"), DataRight);
        }

        // 31-33.
        const Provider& r = claim.rendering;
        p.data(2, 60, 20, up(r.first + QLatin1Char(' ') + r.last + (r.credentials.isEmpty() ? QString() : QLatin1Char(' ') + r.credentials)));
        // The facility block is filled only when a facility code is set.
        if (!claim.facility.code.isEmpty()) {
            p.data(23, 59, 26, up(claim.facility.name));
            p.data(23, 60, 26, up(claim.facility.address.street1));
            p.data(23, 61, 26, up(claim.facility.address.city) + QLatin1Char(' ') + up(claim.facility.address.state) + QLatin1Char(' ') + up(claim.facility.address.zip));
            p.data(24, 63, 11, claim.facility.npi);
        }
        p.data(66, 58, 15, claim.practicePhone);
        p.data(50, 59, 31, up(claim.practiceName));
        p.data(50, 60, 31, up(claim.practiceAddress.street1));
        p.data(50, 61, 31, up(claim.practiceAddress.city) + QLatin1Char(' ') + up(claim.practiceAddress.state) + QLatin1Char(' ') + up(claim.practiceAddress.zip));
        p.data(51, 63, 11, claim.practiceNpi);
        out << p.build();
    }
    return out;
}

Document document(const QList<Claim>& claims, const Options& options)
{
    // Zero margins, because every position is already measured from the paper's edge.
    ReportBuilder b(QStringLiteral("Claim Forms"));
    PageSetup setup;
    setup.margins = QMarginsF(0, 0, 0, 0);
    b.page(setup);
    Document d = b.build();
    // Header and footer are cleared so nothing but the form pages is printed.
    d.header = {};
    d.footer = {};
    for (const Claim& c : claims)
        for (FormBlock& f : pages(c, options))
            d.blocks << f;
    return d;
}

Output::Output(QString path, Options options, Save save) : m_path(std::move(path)), m_options(options), m_save(std::move(save)) {}

// Must be called before any claim is staged. For a file, it refuses a missing or unwritable folder
// by throwing before anything is written.
void Output::open(const ClaimRunInfo&)
{
    if (m_path.isEmpty())
        return;   // a printer: `save` paints the pages on it
    const QFileInfo dir(QFileInfo(m_path).absolutePath());
    if (!dir.exists() || !dir.isDir())
        throw ClaimOutputError(QStringLiteral("The output folder %1 does not exist.  No claims were printed.").arg(QDir::toNativeSeparators(dir.filePath())));
    if (!dir.isWritable())
        throw ClaimOutputError(QStringLiteral("Cannot write in the output folder %1.  No claims were printed.").arg(QDir::toNativeSeparators(dir.filePath())));
}

// Replaces whatever was staged before, so a claim staged but neither kept nor dropped is lost.
void Output::stage(const Claim& claim) { m_staged = pages(claim, m_options); }

// Called once the claim's processing has succeeded; only kept pages reach finish().
void Output::keep()
{
    m_pages += m_staged;
    m_staged.clear();
}

// Discards the staged pages of a claim whose processing failed.
void Output::drop() { m_staged.clear(); }

QStringList Output::finish()
{
    // With nothing kept, save is not called and no path is returned.
    if (m_pages.isEmpty())
        return {};
    // Passing no claims gives the report's page setup with no blocks, and the kept pages are added
    // to it.
    Document d = document({}, m_options);
    for (const FormBlock& f : m_pages)
        d.blocks << f;
    QString error;
    if (m_path.isEmpty()) {
        // For printing, a result of 0 also counts as failure. trimmed() removes the trailing space
        // when the error text is empty.
        if (m_save(d, m_path, &error) <= 0)
            throw ClaimOutputError(QStringLiteral("The claim forms could not be printed. %1").arg(error).trimmed());
        return {};
    }
    if (m_save(d, m_path, &error) < 0)
        throw ClaimOutputError(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(m_path), error));
    // For a file only a negative result is a failure, and the written path is returned.
    return {m_path};
}

} // namespace ClaimForm
