// An engine on the heap or on a test pool, with the test decoder, for the
// style-stream tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/engine.h"
#include "tests/support/pool_inspector.h"
#include "tests/support/style_stream.h"

namespace ternavo_test {

// Owns one engine for the length of a test; copying is barred because two copies would release the
// same engine.
class StyleEngine {
public:
    explicit StyleEngine(bool onPool, bool withDecoder = true, uint32_t poolBytes = 4u << 20) {
        // The pool has to exist before LMV_Create, because mem() hands it over and gives null for
        // a heap engine.
        if (onPool) pool_ = std::make_unique<TestPool>(poolBytes);
        LmvCreateParam param{};
        param.decode = withDecoder ? TestDecode : nullptr;
        EXPECT_EQ(LMV_Create(mem(), &param, &engine_), 0);
    }
    // The engine goes first, so the pool can be checked for leftovers; pool_ itself is destroyed
    // only after this body.
    ~StyleEngine() {
        LMV_Release(engine_);
        if (pool_) {
            EXPECT_TRUE(pool_->Whole()) << "pool not whole after release";
        }
    }
    StyleEngine(const StyleEngine &) = delete;
    StyleEngine &operator=(const StyleEngine &) = delete;

    MemPool *mem() const { return pool_ ? pool_->get() : nullptr; }
    LmvEngine *get() const { return engine_; }
    LmvModel &slot(int i) const { return engine_->model[i]; }
    // A heap engine reports 0 throughout, so comparing the use before and after a load tells
    // something only on a pool.
    uint64_t used() const { return pool_ ? pool_->UsedBytes() : 0; }

    // Loads from an exactly sized copy, so any overread is caught.
    int32_t Load(const std::vector<uint8_t> &bytes, LmvParam *out) {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        // An empty stream goes in as null with length 0.
        return LMV_LoadParamFromConfig(engine_, out, bytes.empty() ? nullptr : copy.get(),
                                       static_cast<int32_t>(bytes.size()));
    }
    int32_t Load(const StyleStream &s, LmvParam *out) { return Load(s.bytes(), out); }

private:
    std::unique_ptr<TestPool> pool_;
    LmvEngine *engine_ = nullptr;
};

inline bool IsZero(const LmvParam &p) { return ParamMembers(p) == ParamMembers(LmvParam{}); }

inline std::vector<uint8_t> PlaneBytes(const LmvModel &m, int i) {
    const uint8_t *p = m.model.plane[i];
    // Takes whole rows, including the bytes between width and pitch, and uses the model height
    // whichever plane is asked for.
    return std::vector<uint8_t>(p, p + static_cast<size_t>(m.model.pitch[i]) * m.model.height);
}

}  // namespace ternavo_test
