// The built-in, read-only library of engineering materials that bodies refer
// to by name.
#pragma once

#include <QString>

#include <vector>

namespace tvk::model {

class Document;

struct Material {
  QString name;                // German name, the lookup key
  double density;              // g/cm³
  double red, green, blue;     // display colour, 0..1
  double gloss;                // shine in the 3D view, 0..1
  double surfaceFactor;        // second display factor, 0..1
  double youngsModulus;        // E, GPa
  double poissonRatio;         // ν
  double yieldStrength;        // Rp0,2, MPa
  double tensileStrength;      // Rm, MPa
  double thermalConductivity;  // λ, W/(m·K)
  double thermalExpansion;     // α, 10⁻⁶/K
  double specificHeat;         // c, J/(kg·K)
  QString designation;         // standard designation or grade
};

// All materials in library order; the first is the default "Stahl".
const std::vector<Material>& materialLibrary();

// The first material whose name equals `name` exactly (case-sensitive), or null.
const Material* findMaterial(const QString& name);

// The material a title block names for the document's visible bodies: the
// one they share, or "siehe Stückliste" where they differ, as one name for
// several would be wrong for the others, or where a component's geometry did
// not load, whose material nobody can tell. Without visible bodies, the first
// body's; without bodies, none.
QString titleMaterial(const Document& document);

}  // namespace tvk::model
