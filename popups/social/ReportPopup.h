// ReportPopup: confirms and sends a report of another player's name or tagline
// ("ReportPlayer"). Any JSON answer closes it (a refusal such as "already reported" too); no
// answer leaves it open to try again.
#pragma once
#include <string>

#include "ui/PopupBase.h"

class ReportPopup : public PopupBase {
public:
    // reportName true reports the name, false the tagline.
    static ReportPopup* createWithLayer(engine::Node* parent, bool reportName, const std::string& name);
    bool initWithLayer(engine::Node* parent, bool reportName, const std::string& name);

    // Tag 1 cancel, tag 2 report.
    void onClick(engine::Ref* sender, int tag);
    void callback(std::string reply);

    const std::string& getName() const { return szName; }
    bool isNameReport() const { return bReportName; }

protected:
    ReportPopup() = default;

private:
    std::string szName;
    bool bReportName = true;
};
