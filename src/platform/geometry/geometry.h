#pragma once
// Geometry that rendering and physics both read: triangle meshes (mesh_data.h) and the
// parametric shapes that scene data describes ({"shape": "box", ...}) with the meshes built
// from them (shapes.h).
#include "platform/geometry/mesh_data.h"
#include "platform/geometry/shapes.h"
