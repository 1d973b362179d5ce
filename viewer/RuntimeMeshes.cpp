/*
 * Keeps GPU copies of meshes that can change while the program runs, and draws coloured debug
 * lines. A mesh's first draw creates its vertex array and buffers, later draws reuse them, and
 * vertex data is sent again only when the mesh's version differs from the uploaded one. Entries
 * hold their mesh weakly, so pruning can free buffers once the mesh is gone. Both classes make GL
 * calls in their destructors, so the context must still be current then.
 */
#include "viewer/RuntimeMeshes.h"

#include "viewer/ShaderProgram.h"

namespace ts {

RuntimeMeshes::~RuntimeMeshes() {
  for (auto& [key, g] : meshes_) release(g);
}

void RuntimeMeshes::release(Gpu& g) {
  glDeleteBuffers(1, &g.vbo);
  glDeleteBuffers(1, &g.ibo);
  glDeleteVertexArrays(1, &g.vao);
}

void RuntimeMeshes::draw(const std::shared_ptr<Mesh>& mesh) {
  if (!mesh || mesh->triangles().empty()) return;
  Gpu& g = meshes_[mesh.get()];
  // A new entry also counts as expired, but its zero vao shows there is nothing to release.
  if (g.mesh.expired() && g.vao) {  // another mesh at the address of one that is gone
    release(g);
    g = Gpu{};
  }
  if (!g.vao) {
    g.mesh = mesh;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
  } else {
    glBindVertexArray(g.vao);
  }
  // Edits that leave the version unchanged don't reach the GPU.
  if (g.version != mesh->version()) {
    const auto& v = mesh->vertices();
    const auto& n = mesh->normals();
    // Six floats a vertex, position then normal: 4 vertices take 24 floats, and vertex 2 starts at
    // 12.
    scratch_.resize(v.size() * 6);
    for (size_t i = 0; i < v.size(); ++i) {
      // Vertices beyond the end of the normals get an up normal.
      const Vec3 normal = i < n.size() ? n[i] : kUp;
      float* out = &scratch_[i * 6];
      out[0] = v[i].x, out[1] = v[i].y, out[2] = v[i].z;
      out[3] = normal.x, out[4] = normal.y, out[5] = normal.z;
    }
    // The array buffer binding isn't part of the vertex array, unlike the index buffer's, so only
    // this one is bound again.
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)),
                 scratch_.data(), GL_DYNAMIC_DRAW);
    const auto& t = mesh->triangles();
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(t.size() * sizeof(uint32_t)),
                 t.data(), GL_DYNAMIC_DRAW);
    g.count = static_cast<GLsizei>(t.size());
    g.version = mesh->version();
  }
  glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
}

void RuntimeMeshes::prune() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.mesh.expired()) {
      release(it->second);
      // erase returns the next entry, so only the other branch advances.
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

const char* kLineVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
uniform mat4 u_mvp;
out vec4 v_color;
void main() {
  v_color = a_color;
  vec4 p = u_mvp * vec4(a_pos, 1.0);
  // At the near edge of the scene's depths: over every mesh, under the overlay.
  gl_Position = vec4(p.xy, 0.0, p.w);
}
)";

const char* kLineFragment = R"(
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = v_color; }
)";

}  // namespace

DebugLineRenderer::DebugLineRenderer()
    : program_(std::make_unique<ShaderProgram>("debug lines", kLineVertex, kLineFragment)) {
  uMvp_ = program_->uniform("u_mvp");
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DebugLineVertex), nullptr);
  glEnableVertexAttribArray(1);
  // The colour must follow three packed position floats in DebugLineVertex.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(DebugLineVertex),
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glBindVertexArray(0);
}

DebugLineRenderer::~DebugLineRenderer() {
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
}

void DebugLineRenderer::draw(const std::vector<DebugLineVertex>& vertices, const float* viewProjection) {
  if (vertices.empty()) return;
  glUseProgram(program_->id());
  glUniformMatrix4fv(uMvp_, 1, GL_FALSE, viewProjection);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Replaces the contents each call; the attribute pointers still refer to this buffer.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(DebugLineVertex)),
               vertices.data(), GL_STREAM_DRAW);
  // Each pair of vertices is one line: 6 vertices give 3, and an odd last one is ignored.
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices.size()));
}

}  // namespace ts
