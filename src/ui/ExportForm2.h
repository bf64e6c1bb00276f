#pragma once

#include "ExportDialog.h"

namespace kelvane {

// The connection report dialog ("Export2").
class TFExport2 : public ExportDialog {
    Q_OBJECT
public:
    // The dialog with the connection report's check boxes.
    TFExport2(const Locale& locale, QWidget* parent = nullptr);

protected:
    ReportLines BuildLines(const TAlSiteList& sites, TDateTime today) const override;
};

}  // namespace kelvane
