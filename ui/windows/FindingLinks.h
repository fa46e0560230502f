// Where a finding of validation leads: to the editor field that holds the
// value it is about, and to the help page that explains it; and where a
// line of the load check leads: to its bytes in the builder. The protocol's
// lines carry their findings and places, so a line can be followed.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "model/checks/LoaderCheck.h"
#include "model/image/Findings.h"

class QListWidget;
class QListWidgetItem;
class QMdiSubWindow;
class QWidget;
namespace tessel {
class TPE;
}

// Opens (or shows) the window of a navigation panel tag, as a click on its
// item does; none for a tag that addresses nothing the project has.
using TWindowOpener = std::function<QMdiSubWindow*(int tag)>;

// Appends finding as a line of the protocol: its text, and what it is about.
void AddFindingLine(QListWidget& protocol, const tessel::TFinding& finding);
// The finding a protocol line shows; none for a line that shows no finding.
std::optional<tessel::TFinding> FindingOfLine(const QListWidgetItem& line);

// Appends a line of the load check, and where its bytes lie.
void AddLoadWarningLine(QListWidget& protocol, const tessel::TLoadWarning& warning);
// The RVA of the bytes a protocol line is about; none for a line about none.
std::optional<std::uint32_t> PlaceOfLine(const QListWidgetItem& line);

// Opens (or shows) the builder of the section whose memory holds rva, with
// its cursor on that byte (on the section's last byte when rva lies past
// its file bytes); the builder, or none when no section holds rva.
QWidget* ShowPlaceInImage(const tessel::TPE& image, std::uint32_t rva, const TWindowOpener& open);

// Opens (or shows) the editor that holds the finding's field and puts the
// focus on that field; the field, or none when it cannot be shown. A
// project must be open.
QWidget* ShowFieldOfFinding(const tessel::TFinding& finding, const TWindowOpener& open);

// The help page, with its anchor, that explains the finding.
QString HelpPageOfFinding(const tessel::TFinding& finding);
