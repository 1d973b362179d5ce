#pragma once
// The state dump: the current scene as JSON — every object with its path, active flags and
// world placement, and each component with the values of its described fields.
#include <string>

#include "engine/data/Json.h"

namespace ts {

class Engine;
class Scene;
class SceneObject;

std::string dumpScene(Engine& engine);
// One object of the dump (its children not included).
void writeObjectDump(SceneObject& o, JsonWriter& w);
// Everything a load leaves in a scene, compactly: its name, objects, templates' prototypes
// and assets. Two loads of one file by different readers must give the same text.
std::string dumpBuiltScene(const Scene& scene);
// Writes the dump as indented JSON; throws InputError when the file cannot be written.
void writeDump(Engine& engine, const std::string& path);

}  // namespace ts
