#include "app/shell/WindowContext.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/CommandRegistry.h"

#include "app/platform/MessageBoxes.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RichTextLabel.h"
#include "app/shell/WindowModule.h"

#include <QSettings>
#include <QToolButton>

namespace tvk::app {

WindowContext::WindowContext(MainWindow& window)
    : window_(window), settings_(std::make_unique<QSettings>()) {}

WindowContext::~WindowContext() = default;

QWidget* WindowContext::parent() const {
  return &window_;
}

DocumentController* WindowContext::document() const {
  return window_.documentController;
}

Scene* WindowContext::scene() const {
  return window_.scene;
}

Viewer* WindowContext::viewer() const {
  return window_.viewer;
}

QWidget* WindowContext::viewerArea() const {
  return window_.viewerContainer;
}

ActiveTools& WindowContext::tools() const {
  return *window_.tools;
}

OverlayPlacement& WindowContext::overlays() const {
  return *window_.overlays;
}

CommandRegistry& WindowContext::commands() const {
  return *window_.commands;
}

QSettings& WindowContext::settings() const {
  return *settings_;
}

Ribbon* WindowContext::ribbon() const {
  return window_.ribbon;
}

RibbonPages& WindowContext::ribbonPages() const {
  return window_.ribbonPages;
}

Browser* WindowContext::browser() const {
  return window_.browser;
}

Timeline* WindowContext::timeline() const {
  return window_.timeline;
}

CommandPanel* WindowContext::commandPanel() const {
  return window_.commandPanel;
}

QLabel* WindowContext::modeLabel() const {
  return window_.hudLabel;
}

SketchEditor* WindowContext::sketchEditor() const {
  return window_.sketchEditor;
}

void WindowContext::setSketchEditor(SketchEditor* editor) {
  window_.sketchEditor = editor;
}

void WindowContext::showToast(const QString& text, bool warning) const {
  window_.showToast(text, warning);
}

void WindowContext::showNotAvailable(const QString& command) const {
  window_.showNotAvailable(command);
}

void WindowContext::showWarning(const QString& text) const {
  showWarningBox(&window_, text);
}

bool WindowContext::askYesNo(const QString& title, const QString& text) const {
  return app::askYesNo(&window_, title, text);
}

void WindowContext::setStatusText(const QString& text) const {
  window_.setStatusText(text);
}

std::vector<WindowModule*> WindowContext::moduleList() const {
  std::vector<WindowModule*> list;
  if (window_.modules)
    for (const auto& module : window_.modules->all()) list.push_back(module.get());
  return list;
}

void WindowContext::refreshAll() const {
  window_.refreshAll();
}

void WindowContext::refreshStatus() const {
  window_.refreshStatus();
}

void WindowContext::layoutOverlays() const {
  window_.layoutOverlays();
}

void WindowContext::frameBesideOverlays() const {
  window_.frameBesideOverlays();
}

bool WindowContext::busy() const {
  return window_.busy();
}

void WindowContext::cancelEditing() const {
  window_.cancelEditing();
}

void WindowContext::closeBusyEditors() const {
  window_.closeBusyEditors();
}

void WindowContext::startSketch(const QJsonObject& reference) const {
  window_.startSketch(reference);
}

void WindowContext::finishSketch(bool keep) const {
  window_.finishSketch(keep);
}

void WindowContext::editSketch(int featureId) const {
  window_.editSketch(featureId);
}

void WindowContext::createFeature(const QString& type, const QJsonObject& params) const {
  window_.createFeature(type, params);
}

void WindowContext::editFeature(int featureId) const {
  window_.editFeature(featureId);
}

int WindowContext::selectedComponent() const {
  return window_.selectedComponent();
}

QWidget* WindowContext::openCamPanel() const {
  return window_.openCamPanel();
}

QWidget* WindowContext::openAnalysisPanel(int mode) const {
  return window_.openAnalysisPanel(mode);
}

SimulationPanel* WindowContext::openSimulationPanel() const {
  return window_.openSimulationPanel();
}

bool WindowContext::confirmDiscard() const {
  return window_.confirmDiscard();
}

bool WindowContext::openFile(const QString& path) const {
  return window_.openFile(path);
}

void WindowContext::addRecentFile(const QString& path) const {
  window_.addRecentFile(path);
}

void WindowContext::updateTitle() const {
  window_.updateTitle();
}

void WindowContext::loadSettings() const {
  window_.loadSettings();
}

void WindowContext::buildExample(const QString& key) const {
  window_.buildExample(key);
}

bool WindowContext::sectionActive() const {
  return window_.sectionActive;
}

void WindowContext::setSectionActive(bool on) const {
  window_.sectionActive = on;
  if (window_.sectionButton) window_.sectionButton->setChecked(on);
}

SimulationPanel* WindowContext::simulationPanel() const {
  return window_.simulationPanel;
}

AnalysisPanel* WindowContext::analysisPanel() const {
  return window_.analysisPanel;
}

CamPanel* WindowContext::camPanel() const {
  return window_.camPanel;
}

QFrame* WindowContext::floatingBar() const {
  return window_.floatingBar;
}

QToolButton* WindowContext::orbitButton() const {
  return window_.orbitButton;
}

QToolButton* WindowContext::sectionButton() const {
  return window_.sectionButton;
}

QFrame* WindowContext::hud() const {
  return window_.hud;
}

QFrame* WindowContext::toast() const {
  return window_.toast;
}

QTimer* WindowContext::toastTimer() const {
  return window_.toastTimer;
}

QLabel* WindowContext::docTitle() const {
  return window_.docTitle;
}

QLabel* WindowContext::badge() const {
  return window_.badge;
}

QLabel* WindowContext::statusLabel() const {
  return window_.statusLabel;
}

QLabel* WindowContext::selectionLabel() const {
  return window_.selectionLabel;
}

AnnotationOverlay* WindowContext::annotationOverlay() const {
  return window_.annotationOverlay;
}

}  // namespace tvk::app
