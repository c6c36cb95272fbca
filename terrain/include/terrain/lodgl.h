// Draws a frame's choice of blocks (lod.h) with OpenGL 1.1 vertex arrays:
// from buffer objects where the context has them, else from client memory.
// A block's vertices are made the first time it is drawn and kept while
// there is room; the least recently drawn go first. Header only: each
// program builds it with its own OpenGL headers.
//
// `Gl` gives the buffer object calls (glGenBuffers, glBindBuffer,
// glBufferData, glDeleteBuffers), as QOpenGLFunctions does.
#pragma once
#include "terrain/lod.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#ifndef GL_ARRAY_BUFFER
#define GL_ARRAY_BUFFER 0x8892
#define GL_ELEMENT_ARRAY_BUFFER 0x8893
#define GL_STATIC_DRAW 0x88E4
#endif

namespace terrain {

template <class Gl> class LodGLDrawer {
  public:
    // Blocks kept at most, in bytes of vertices.
    static constexpr std::size_t kDefaultCache = 128u << 20;

    // Starts over with a terrain (null: none). `gl` null draws from client
    // memory. The context must be current; what was held is let go.
    void reset(const LodTerrain* t, Gl* gl, std::size_t cacheBytes = kDefaultCache) {
        release();
        terrain_ = t;
        gl_ = gl;
        cacheBytes_ = cacheBytes;
    }
    // Lets go of every buffer (the context must be current).
    void release() {
        for (auto& [k, b] : blocks_)
            if (b.buffer && gl_) gl_->glDeleteBuffers(1, &b.buffer);
        for (auto& [k, s] : shapes_)
            if (s.buffer && gl_) gl_->glDeleteBuffers(1, &s.buffer);
        blocks_.clear();
        shapes_.clear();
        held_ = 0;
    }
    // Forgets the buffers without deleting them: their context is gone.
    void abandon() {
        blocks_.clear();
        shapes_.clear();
        held_ = 0;
        terrain_ = nullptr;
    }

    // Draws the blocks with the current matrices, lights and material.
    void draw(const LodSelection& sel) {
        if (!terrain_) return;
        ++frame_;
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        for (const LodDraw& d : sel.draws) {
            const LodNode& n = terrain_->node(d.node);
            Block& b = block(d.node, n);
            Shape& s = shape(n.cols, n.rows, d.stitch);
            if (gl_) {
                gl_->glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
                glNormalPointer(GL_BYTE, sizeof(LodVertex), nullptr);
                glVertexPointer(3, GL_FLOAT, sizeof(LodVertex),
                                reinterpret_cast<const void*>(offsetof(LodVertex, p)));
                gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.buffer);
                glDrawElements(GL_TRIANGLES, s.count, GL_UNSIGNED_SHORT, nullptr);
            } else {
                glNormalPointer(GL_BYTE, sizeof(LodVertex), b.vertices.data());
                glVertexPointer(3, GL_FLOAT, sizeof(LodVertex), &b.vertices[0].p[0]);
                glDrawElements(GL_TRIANGLES, s.count, GL_UNSIGNED_SHORT, s.indices.data());
            }
        }
        if (gl_) {
            gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
            gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        trim();
    }

    // Bytes of block vertices held (in buffers or in memory).
    std::size_t heldBytes() const { return held_; }
    std::size_t blocksHeld() const { return blocks_.size(); }

  private:
    struct Block {
        GLuint buffer = 0;
        std::vector<LodVertex> vertices; // kept only without buffer objects
        std::size_t bytes = 0;
        std::uint64_t used = 0;
    };
    struct Shape {
        GLuint buffer = 0;
        std::vector<std::uint16_t> indices;
        GLsizei count = 0;
    };

    Block& block(std::uint32_t idx, const LodNode& n) {
        auto [it, fresh] = blocks_.try_emplace(idx);
        Block& b = it->second;
        b.used = frame_;
        if (!fresh) return b;
        std::vector<LodVertex> v(static_cast<std::size_t>(n.cols) * n.rows);
        terrain_->blockVertices(idx, v.data());
        b.bytes = v.size() * sizeof(LodVertex);
        held_ += b.bytes;
        if (gl_) {
            gl_->glGenBuffers(1, &b.buffer);
            gl_->glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
            gl_->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.bytes), v.data(), GL_STATIC_DRAW);
        } else {
            b.vertices = std::move(v);
        }
        return b;
    }

    Shape& shape(int cols, int rows, std::uint8_t stitch) {
        auto [it, fresh] = shapes_.try_emplace(std::make_tuple(cols, rows, static_cast<int>(stitch)));
        Shape& s = it->second;
        if (!fresh) return s;
        s.indices = LodTerrain::blockIndices(cols, rows, stitch);
        s.count = static_cast<GLsizei>(s.indices.size());
        if (gl_) {
            gl_->glGenBuffers(1, &s.buffer);
            gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.buffer);
            gl_->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                              static_cast<GLsizeiptr>(s.indices.size() * sizeof(std::uint16_t)),
                              s.indices.data(), GL_STATIC_DRAW);
            std::vector<std::uint16_t>().swap(s.indices);
        }
        return s;
    }

    // The least recently drawn blocks go while more is held than allowed;
    // those of this frame stay.
    void trim() {
        if (held_ <= cacheBytes_) return;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> order;
        order.reserve(blocks_.size());
        for (const auto& [k, b] : blocks_)
            if (b.used != frame_) order.emplace_back(b.used, k);
        std::sort(order.begin(), order.end());
        const std::size_t goal = cacheBytes_ - cacheBytes_ / 4;
        for (const auto& [used, k] : order) {
            if (held_ <= goal) break;
            auto it = blocks_.find(k);
            if (it->second.buffer && gl_) gl_->glDeleteBuffers(1, &it->second.buffer);
            held_ -= it->second.bytes;
            blocks_.erase(it);
        }
    }

    const LodTerrain* terrain_ = nullptr;
    Gl* gl_ = nullptr;
    std::size_t cacheBytes_ = kDefaultCache, held_ = 0;
    std::uint64_t frame_ = 0;
    std::unordered_map<std::uint32_t, Block> blocks_;
    std::map<std::tuple<int, int, int>, Shape> shapes_;
};

} // namespace terrain
