// Fusion design archives for fixtures: ZIP archives (written by our own ZIP
// writer) holding generated SAB bodies, previews and nested designs.
#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace tvk::test {

using ArchiveEntries = std::vector<std::pair<QString, QByteArray>>;

// The entries as one archive, deflated where that helps unless stored is set.
QByteArray zipArchive(const ArchiveEntries& entries, bool stored = false);

// A small PNG picture of the given size, as a preview entry holds it.
QByteArray previewPng(int width = 96, int height = 64);

// One blob of solids boxes (edge lengths 10, 20, 30, … side by side along x)
// and sheets squares (planar sheets beside them), each a body of its own.
QByteArray sabBoxesAndSheets(int solids, int sheets);

// One blob of count body records that cost a few bytes each: all share one
// box of edge 10, or, with empty set, hold nothing at all.
QByteArray sabSharedBodies(int count, bool empty);

// A design as the program meets it: a preview and one body entry "body.smb".
QByteArray fusionDesign(const QByteArray& blob, bool stored = false);

// A design nesting levels designs inside each other, each level with one box
// body of edge 10 × (level + 1) and the next level as "level<n>.f3d".
QByteArray fusionNested(int levels);

// Every fixture of the set, by file name: the bracket of three solids and a
// spline-topped box, a design of one solid and two sheets, one of sheets
// only, upper-case entry names, stored entries, nested designs, a preview
// without bodies and hostile archives (a cut blob, no ZIP at all, millions of
// one-byte tags).
ArchiveEntries fusionFixtureSet();

}  // namespace tvk::test
