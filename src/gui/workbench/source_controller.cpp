#include "gui/workbench/source_controller.h"

namespace brivano::gui {

SourceController::SourceController(QObject* parent) : QObject(parent) {}

}  // namespace brivano::gui
