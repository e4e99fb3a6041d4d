#pragma once

#include "ClaimData.h"
#include "ClaimOutput.h"
#include "ReportDocument.h"

#include <QPointF>
#include <functional>

class Settings;

// The health insurance claim form (version 02/12) as report pages: six service lines per form,
// further forms for further lines, the totals on the last form only. Drawn whole (boxes and
// captions, for PDF records and plain paper) or as data only, aligned to the pre-printed red form
// with the workstation's offset.
namespace ClaimForm {

inline constexpr int LinesPerForm = 6;

struct Options {
    bool fullForm = true;
    QPointF offset;   // millimetres right and down; data-only printing
};

// The workstation's offset ("Defaults\Claim Form": "Horizontal Offset", "Vertical Offset", in
// tenths of a millimetre).
QPointF savedOffset(Settings& settings);
void saveOffset(Settings& settings, QPointF offset);

// The form pages of one claim.
QList<Report::FormBlock> pages(const ClaimOut::Claim& claim, const Options& options);
// A document of the forms of several claims.
Report::Document document(const QList<ClaimOut::Claim>& claims, const Options& options);

// Paper output of the billing run: the forms of the billed claims as one PDF, written by `save`
// (the PDF renderer; answers the page count or -1 with the reason) under `path` when the run ends.
// With an empty path the pages go to a printer chosen beforehand: `save` paints them there.
class Output final : public ClaimOutput
{
public:
    using Save = std::function<int(const Report::Document&, const QString& path, QString* error)>;
    Output(QString path, Options options, Save save);

    void open(const ClaimRunInfo& run) override;
    void stage(const ClaimOut::Claim& claim) override;
    void keep() override;
    void drop() override;
    QStringList finish() override;
    void abandon() override {}

    int pageCount() const { return m_pages.size(); }

private:
    QString m_path;
    Options m_options;
    Save m_save;
    QList<Report::FormBlock> m_pages, m_staged;
};

} // namespace ClaimForm
