// The example bracket built with other values of its parameters, and what a
// designer would object to in the result.
#pragma once

#include <QString>

#include <memory>

namespace tvk::model {
class Document;
}

namespace tvk::test {

// The example bracket, recomputed with Tiefe and Dicke in mm.
std::unique_ptr<model::Document> bracketExample(double depth = 70, double thickness = 12);

// What is wrong with the bracket's body, joined by "; ": not one valid solid,
// reaching past the plate's depth (its back edge stays at y = −35), a gap
// under the rib, or a wall of 1 mm or less by the wall-thickness analysis.
// The text "ein gültiger Körper, Wände über 1 mm" when nothing is.
QString bracketFindings(const model::Document& bracket, double depth, double thickness);

}  // namespace tvk::test
