/*
 * Uploads each built-in mesh at both levels of detail when constructed, and afterwards only binds
 * and draws. One array holds both levels, so the index computed in draw() must follow the order of
 * the constructor's loop.
 */
#include "viewer/MeshLibrary.h"

#include <cstddef>

namespace ts {

MeshLibrary::MeshLibrary() {
  // The first kMeshes entries are the full meshes and the rest the coarse ones, in the same order.
  for (size_t i = 0; i < meshes_.size(); ++i) {
    PrimitiveGeometry g = PrimitiveGeometry::build(
        static_cast<PrimitiveMesh>(i % kMeshes),
        i < kMeshes ? PrimitiveGeometry::Detail::Full : PrimitiveGeometry::Detail::Coarse);
    Gpu& m = meshes_[i];
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, g.vertices.size() * sizeof(PrimitiveGeometry::Vertex),
                 g.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    // The vertex array records this binding, so it must be bound first; draw() then needs to bind
    // nothing else.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, g.indices.size() * sizeof(uint16_t), g.indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(PrimitiveGeometry::Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(
        0, 3, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const void*>(offsetof(PrimitiveGeometry::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(
        1, 3, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const void*>(offsetof(PrimitiveGeometry::Vertex, normal)));
    m.count = static_cast<GLsizei>(g.indices.size());
  }
  // Unbound so that later index buffer bindings do not alter the last mesh.
  glBindVertexArray(0);
}

MeshLibrary::~MeshLibrary() {
  for (Gpu& m : meshes_) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    glDeleteVertexArrays(1, &m.vao);
  }
}

void MeshLibrary::draw(PrimitiveMesh mesh, PrimitiveGeometry::Detail detail) const {
  const Gpu& m = meshes_[static_cast<size_t>(mesh) +
                         (detail == PrimitiveGeometry::Detail::Full ? 0 : kMeshes)];
  glBindVertexArray(m.vao);
  // GL_UNSIGNED_SHORT must match the uint16_t indices uploaded above.
  glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_SHORT, nullptr);
}

}  // namespace ts
