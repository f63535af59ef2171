/*
 * Loads LightWave scenes as key-framed motions over a set of objects and plays them. The first
 * scene builds the objects, their names and parent links; later scenes add motions for the same
 * objects, matched by name. Advancing moves the current scene's frame and each object's current
 * key, and evaluating turns that key into a position and orientation, after preparing raw keys
 * once as constants, lines or splines. Copies share names, parents, pivots and keys through
 * reference counts but have their own objects and play state. Rendering hangs the animation's root
 * below a world object just for the draw.
 */
#include "game/scene/lw.h"

#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/scene/objmgr.h"
#include "game/script/interpret.h"
#include "game/space/system_bodies.h"
#include "game/base/frame.h"
#include "game/base/tracked.h"
#include "zwk/db.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

float DetailDistScale = 1.0f;

namespace {

constexpr double kDegToRad = 0.017453293005625408;
constexpr int kLineSize = 256;
constexpr int32_t kMaxKeyFrame = 0x7FFFFF;

// Counted arrays: a 32-bit count ahead of the first element, padded so doubles stay aligned.
struct alignas(16) RcHeader {
    int32_t refs;
};

// Allocates room for at least one element, so that an empty array is still a real pointer with a
// count. The memory is zeroed, which gives null pointers in the array of key arrays and zero in
// the number arrays. The caller holds the first reference.
template <typename T>
T* rcNew(int32_t n)
{
    const size_t bytes = sizeof(RcHeader) + sizeof(T) * static_cast<size_t>(n > 0 ? n : 1);
    auto* header = static_cast<RcHeader*>(std::calloc(1, bytes));
    header->refs = 1;
    return reinterpret_cast<T*>(header + 1);
}

// Works only on a pointer that came from rcNew, since the count lies in the 16 bytes right before
// the first element. Arrays made with plain calloc or malloc, such as currentKey and objects, must
// go to std::free instead.
RcHeader* rcHeader(void* p)
{
    return static_cast<RcHeader*>(p) - 1;
}

template <typename T>
T* rcRetain(T* p)
{
    if (p != nullptr) {
        // A plain increment, not an atomic one, so animations sharing an array have to stay on one
        // thread. Sharing also means that a write through one holder is seen by the others.
        ++rcHeader(const_cast<void*>(static_cast<const void*>(p)))->refs;
    }
    return p;
}

// True when this was the last reference and the array is gone.
bool rcRelease(void* p)
{
    if (p == nullptr) {
        return false;
    }
    RcHeader* header = rcHeader(p);
    if (--header->refs > 0) {
        return false;
    }
    std::free(header);
    return true;
}

// Must be set before a scene with "LoadObject" lines is read; scenes of null objects alone load
// without it.
AnimLoadObjectFn g_loadObject = nullptr;

int lowerChar(char c)
{
    return std::tolower(static_cast<unsigned char>(c));
}

// Case-blind comparison of at most n characters.
int compareNoCase(const char* a, const char* b, size_t n = static_cast<size_t>(-1))
{
    for (size_t i = 0; i < n; ++i) {
        const int d = lowerChar(a[i]) - lowerChar(b[i]);
        // Reaching the end of a with no difference means that b ended there too, so strings
        // shorter than n compare as a whole.
        if (d != 0 || a[i] == '\0') {
            return d;
        }
    }
    return 0;
}

// The animation here is the pool's own copy, made by animPoolAdd and freed by animPoolFree.
struct PoolEntry {
    char name[32];
    SceneAnimation* animation;
};
std::vector<PoolEntry> g_pool;

int keyFrame(const MotionKey& k)
{
    return static_cast<int>(k.frameState & 0xFFFFFF);
}

int keyState(const MotionKey& k)
{
    return static_cast<int>(k.frameState >> 24);
}

// Frame and state share one 32-bit word: the frame in the low 24 bits, the state in the top 8.
// Frame 30 with state 2 is stored as 0x0200001E. kMaxKeyFrame keeps frames read from a file inside
// their 24 bits.
void setKey(MotionKey& k, int frame, int state)
{
    k.frameState = (static_cast<uint32_t>(frame) & 0xFFFFFF) | (static_cast<uint32_t>(state) << 24);
}

bool startsWith(const std::string& line, const char* word)
{
    return line.compare(0, std::strlen(word), word) == 0;
}

bool isObjectLine(const std::string& line)
{
    return startsWith(line, "LoadObject") || startsWith(line, "AddNullObject");
}

// Leading white space skipped, tokens cut at white space, the last token takes the rest.
int splitLine(const std::string& line, std::string* tokens, int want)
{
    size_t pos = 0;
    int got = 0;
    while (got < want) {
        while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos])) != 0) {
            ++pos;
        }
        if (pos >= line.size()) {
            break;
        }
        // The last token is not cut at blanks, so "LoadObject my ship.lwo" with two tokens wanted
        // keeps "my ship.lwo" whole.
        if (got == want - 1) {
            tokens[got++] = line.substr(pos);
            break;
        }
        const size_t end = line.find_first_of(" \t", pos);
        tokens[got++] = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? line.size() : end;
    }
    return got;
}

// The whole text has to be a number: "12 " passes, "12abc" and empty text fail. *out is written
// even on failure, so callers must look at the result first.
bool parseNumber(const std::string& text, double* out)
{
    const char* start = text.c_str();
    char* end = nullptr;
    *out = std::strtod(start, &end);
    if (end == start) {
        return false;
    }
    while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end)) != 0) {
        ++end;
    }
    return *end == '\0';
}

// All n values of a line, or false.
bool parseNumbers(const std::string& line, double* values, int n, std::string* tokens)
{
    if (splitLine(line, tokens, n) != n) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!parseNumber(tokens[i], &values[i])) {
            return false;
        }
    }
    return true;
}

// Whole lines of the file, trimmed at the end; empty ones dropped. Over-long lines are reported
// and dropped rather than read as two.
bool readLines(DbFile* file, const char* path, std::vector<std::string>& lines)
{
    char buffer[kLineSize];
    while (db_fgets(buffer, sizeof buffer, file) != nullptr) {
        size_t len = std::strlen(buffer);
        if (len == sizeof buffer - 1 && buffer[len - 1] != '\n') {
            debugPrintf("animLoadScene: line too long in %s\n", path);
            int c = 0;
            while ((c = db_fgetc(file)) != EOF && c != '\n') {
            }
            continue;
        }
        while (len > 0 && std::isspace(static_cast<unsigned char>(buffer[len - 1])) != 0) {
            buffer[--len] = '\0';
        }
        if (len > 0) {
            lines.emplace_back(buffer);
        }
    }
    return true;
}

std::string baseName(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Takes radians and combines the rotations in a fixed order, x with y and that product with z.
// Constant keys and interpolated ones both come through here, so that an object does not jump
// where one kind follows the other.
void orientation(Mat3& out, double pitch, double heading, double bank)
{
    Mat3 rx;
    Mat3 ry;
    Mat3 rz;
    Mat3 xy;
    matRotationX(rx, static_cast<float>(pitch));
    matRotationY(ry, static_cast<float>(heading));
    matRotationZ(rz, static_cast<float>(bank));
    matMultiply(rx, ry, xy);
    matMultiply(xy, rz, out);
}

// Computes the matrix once, so that animEvaluate can copy it instead of building it from the
// angles on each call.
void makeConstant(MotionKey& k)
{
    orientation(k.matrix, k.angles[0], k.angles[1], k.angles[2]);
    k.kind = kKeyConstant;
}

// Repeating motions wrap at their last key; a motion whose only key is at frame 0 holds it.
int repeatLocal(int frame, int lastKeyFrame)
{
    // Returning early also avoids a remainder by zero.
    if (lastKeyFrame <= 0) {
        return lastKeyFrame;
    }
    // The result runs from 1 to the last key's frame. With a last key at 10, frame 0 gives 1,
    // frame 9 gives 10 and frame 10 gives 1 again. Going backwards, frame -1 has a remainder of
    // -1, is lifted to 9 and gives 10.
    int r = frame % lastKeyFrame;
    if (r < 0) {
        r += lastKeyFrame;
    }
    return r + 1;
}

// Like repeatLocal this is one ahead of the scene's frame, but it holds at the ends: with a last
// key at 10, frame 4 gives 5, frame 25 gives 10 and frame -3 gives 0.
int clampLocal(int frame, int lastKeyFrame)
{
    if (frame < 0) {
        return 0;
    }
    return frame <= lastKeyFrame ? frame + 1 : lastKeyFrame;
}

// Drops one reference on each object's key array and one on the array that holds them, mirroring
// what copyAnimation takes. The final assignment nulls the pointers, so a second call finds
// nothing to release.
void releaseMotion(SceneMotion& m, int objectCount)
{
    const bool lastKeys = m.keys != nullptr && rcHeader(m.keys)->refs == 1;
    if (m.keys != nullptr) {
        for (int i = 0; i < objectCount; ++i) {
            rcRelease(m.keys[i]);
        }
    }
    (void)lastKeys;
    rcRelease(m.keys);
    rcRelease(m.endBehaviour);
    rcRelease(m.keyCount);
    rcRelease(m.lastKeyFrame);
    // The current keys are play state private to each animation and carry no count, hence the
    // plain free.
    std::free(m.currentKey);
    m = SceneMotion{};
}

void linkObjects(SceneAnimation* a)
{
    for (int i = 0; i < a->objectCount; ++i) {
        const int p = a->parents[i];
        // A negative parent means the object hangs directly from the animation's root.
        objAttach(p < 0 ? a->root : a->objects[p], a->objects[i]);
    }
    objComputeBounds(a->root);
}

// Parent chains must end at the root; a loop is cut where it closes.
void breakParentLoops(SceneAnimation* a)
{
    for (int i = 0; i < a->objectCount; ++i) {
        int p = a->parents[i];
        // The step limit matters for an object that hangs from a loop without being part of it:
        // its walk never returns to i and would go on forever. The loop itself is cut when one of
        // its own members is examined.
        for (int steps = 0; p >= 0 && steps <= a->objectCount; ++steps) {
            if (p == i) {
                debugPrintf("animLoadScene: object %d is its own ancestor, hung from the root\n", i + 1);
                a->parents[i] = -1;
                break;
            }
            p = a->parents[p];
        }
    }
}

// The zeroed struct has null arrays and counts of 0, which animFree accepts, so a load that fails
// early can simply free it. The tag of -1 sets the root apart from the objects, whose tags are
// their indexes.
SceneAnimation* newAnimation()
{
    auto* a = static_cast<SceneAnimation*>(std::calloc(1, sizeof(SceneAnimation)));
    a->root = objNew();
    a->root->tag = -1;
    return a;
}

struct Header {
    int first, last, step, fps;
};

bool readHeader(const std::vector<std::string>& lines, size_t& at, Header& h)
{
    static constexpr const char* kKeys[4] = {"FirstFrame", "LastFrame", "FrameStep", "FramesPerSecond"};
    int* values[4] = {&h.first, &h.last, &h.step, &h.fps};
    for (int k = 0; k < 4; ++k) {
        // Lines mentioning "Preview" may stand between the four wanted ones; otherwise these must
        // come in exactly this order.
        while (at < lines.size() && lines[at].find("Preview") != std::string::npos) {
            ++at;
        }
        if (at >= lines.size()) {
            debugPrintf("Expecting %s, got %s\n", kKeys[k], "end of file");
            return false;
        }
        std::string tokens[2];
        double value = 0.0;
        if (splitLine(lines[at], tokens, 2) != 2) {
            debugPrintf("couldn't read %d things, got %s\n", 2, lines[at].c_str());
            return false;
        }
        if (tokens[0] != kKeys[k]) {
            debugPrintf("Expecting %s, got %s\n", kKeys[k], lines[at].c_str());
            return false;
        }
        // The limits keep the conversion to int below within its range.
        if (!parseNumber(tokens[1], &value) || value < -1e6 || value > 1e6) {
            debugPrintf("animLoadScene: bad value in %s\n", lines[at].c_str());
            return false;
        }
        *values[k] = static_cast<int>(value);
        ++at;
    }
    return true;
}

bool validObjectLine(const std::string& line, std::string* tokens)
{
    return splitLine(line, tokens, 2) == 2;
}

// Builds the pool of objects from the scene's object lines; false when it cannot be built.
bool buildPool(SceneAnimation* a, const std::vector<std::string>& lines, size_t from, const std::string& folder,
               void* context)
{
    std::string tokens[2];
    int count = 0;
    bool needsLoader = false;
    for (size_t i = from; i < lines.size(); ++i) {
        // The count has to use the same test as the filling pass below, because the arrays are
        // sized by it and indexed by the lines accepted there.
        if (isObjectLine(lines[i]) && validObjectLine(lines[i], tokens)) {
            ++count;
            needsLoader = needsLoader || startsWith(lines[i], "LoadObject");
        }
    }
    // Parent and clone indexes are stored as int8_t, so the limit must not let an index go beyond
    // 127.
    if (count > kAnimMaxObjects) {
        debugPrintf("animLoadScene: %d objects, at most %d\n", count, kAnimMaxObjects);
        return false;
    }
    if (needsLoader && g_loadObject == nullptr) {
        debugPrintf("No load object function given to anim loader\n");
        return false;
    }
    a->objects = static_cast<Object3D**>(std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(Object3D*)));
    a->parents = rcNew<int8_t>(count);
    a->names = rcNew<char[kAnimNameSize]>(count);
    a->cloneSource = rcNew<int8_t>(count);
    a->objectCount = count;

    int index = -1;
    bool inSection = false;
    for (size_t li = from; li < lines.size(); ++li) {
        const std::string& line = lines[li];
        if (isObjectLine(line)) {
            if (!validObjectLine(line, tokens)) {
                debugPrintf("Error parsing object line, got %s\n", line.c_str());
                inSection = false;
                continue;
            }
            ++index;
            const std::string file = baseName(tokens[1]);
            const int source = animUniqueName(a->names, file.c_str(), index);
            // Holds the index of the first object with the same file name, or -1 if this one is
            // the first.
            a->cloneSource[index] = static_cast<int8_t>(source);
            Object3D* object = nullptr;
            std::string path = file;
            // A file that occurs again is cloned from its first object instead of being loaded
            // once more.
            if (source >= 0) {
                object = objCloneNode(a->objects[source]);
            } else if (startsWith(line, "LoadObject")) {
                path = folder + "obj/" + file;
                object = g_loadObject(path.c_str(), context, 0, 0, 0);
            } else {
                object = objNew();
            }
            if (object == nullptr) {
                // The rest of the scene still plays; this part is an empty node.
                debugPrintf("Couldn't find object %s\n", path.c_str());
                object = objNew();
            }
            object->tag = index;
            a->objects[index] = object;
            a->parents[index] = -1;
            inSection = true;
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (startsWith(line, "ParentObject")) {
            double n = 0.0;
            // The file numbers objects from 1, with 0 for no parent: 3 becomes index 2, and 0
            // becomes -1, the root. A parent may come later in the file, which is why the upper
            // limit is the full count and the linking waits until all objects exist.
            if (splitLine(line, tokens, 2) != 2 || !parseNumber(tokens[1], &n) || n < 0 || n > count ||
                static_cast<int>(n) - 1 == index) {
                debugPrintf("animLoadScene: bad parent line %s\n", line.c_str());
            } else {
                a->parents[index] = static_cast<int8_t>(static_cast<int>(n) - 1);
            }
            inSection = false;
        } else if (startsWith(line, "AddLight") || startsWith(line, "ShowCamera") || startsWith(line, "AmbientColor") ||
                   startsWith(line, "AmbIntensity")) {
            inSection = false;
        }
    }
    // Loops have to be cut before the objects are linked, or the object tree would contain a ring.
    breakParentLoops(a);
    linkObjects(a);
    return true;
}

// Appends a scene with no keys and makes it the current one. Both arrays may move when they grow,
// so a SceneMotion reference from before this call is no longer valid, and the one returned lasts
// only until the next call.
SceneMotion& addMotion(SceneAnimation* a, const Header& h)
{
    const int n = a->objectCount;
    a->motions = static_cast<SceneMotion*>(
        std::realloc(a->motions, sizeof(SceneMotion) * static_cast<size_t>(a->motionCount + 1)));
    a->pivots = static_cast<Vec3**>(std::realloc(a->pivots, sizeof(Vec3*) * static_cast<size_t>(a->motionCount + 1)));
    a->pivots[a->motionCount] = rcNew<Vec3>(n);
    SceneMotion& m = a->motions[a->motionCount];
    m = SceneMotion{};
    m.flags = kMotionTimed;
    // Both ends count: frames 1 to 60 make 60. The upper limit is what the 16-bit frameCount can
    // hold.
    int frames = h.last - h.first + 1;
    if (frames < 1 || frames > 32767) {
        debugPrintf("animLoadScene: frame range %d..%d, using one frame\n", h.first, h.last);
        frames = 1;
    }
    m.frameCount = static_cast<int16_t>(frames);
    m.framesPerSecond = static_cast<float>(h.fps);
    if (h.fps > 0) {
        // Whole milliseconds, rounded down: 30 frames per second give 33.
        m.msPerFrame = 1000 / h.fps;
    } else {
        debugPrintf("animLoadScene: %d frames per second, scene stopped\n", h.fps);
        m.flags |= kMotionStopped;
    }
    m.endBehaviour = rcNew<uint8_t>(n);
    m.currentKey = static_cast<int32_t*>(std::calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(int32_t)));
    m.keyCount = rcNew<int32_t>(n);
    m.lastKeyFrame = rcNew<int32_t>(n);
    m.keys = rcNew<MotionKey*>(n);
    a->current = a->motionCount;
    ++a->motionCount;
    // Makes the next animEvaluate prepare the new keys. Keys of the earlier scenes are no longer
    // raw, so prepare passes over them.
    a->prepared = 0;
    return m;
}

// Reads one "ObjectMotion" section starting at lines[at]; returns the index of its last line.
size_t readObjectMotion(const std::vector<std::string>& lines, size_t at, SceneMotion& m, int object,
                        const std::string& path)
{
    std::string tokens[9];
    double v[9];
    double channels = 0.0;
    if (at + 1 >= lines.size() || !parseNumber(lines[at + 1], &channels) || channels != 9.0) {
        debugPrintf("Badly formed objectmotion section, got %s\n", at + 1 < lines.size() ? lines[at + 1].c_str() : "");
        // Pointing at the section's first line lets the caller's loop go on with the line after
        // it, as if the section were any other text.
        return at;
    }
    double count = 0.0;
    // Each key takes two lines after the count line.
    const size_t left = lines.size() >= at + 3 ? lines.size() - at - 3 : 0;
    // The count is checked against the lines that are left: with 7 lines remaining at most 3 keys
    // are accepted. This keeps both the reserve and the line indexes of the loop within bounds.
    if (at + 2 >= lines.size() || !parseNumber(lines[at + 2], &count) || count < 1 ||
        count > static_cast<double>(left / 2)) {
        debugPrintf("animLoadScene: bad key count %s\n", at + 2 < lines.size() ? lines[at + 2].c_str() : "");
        return at + 1;
    }
    const int keyCount = static_cast<int>(count);
    const int divisor = objGetUnitDivisor() > 0 ? objGetUnitDivisor() : 1;
    std::vector<MotionKey> keys;
    keys.reserve(static_cast<size_t>(keyCount));
    size_t li = at + 3;
    for (int k = 0; k < keyCount; ++k, li += 2) {
        double w[5];
        std::string second[5];
        // A key is a line of nine channels followed by a line of five values, of which only the
        // frame and the linear flag are used below. If either line is incomplete, the keys
        // collected so far are dropped and the object gets none from this section.
        if (!parseNumbers(lines[li], v, 9, tokens) || !parseNumbers(lines[li + 1], w, 5, second)) {
            debugPrintf("Not enough data in motion line %s\n", lines[li].c_str());
            return li - 1;
        }
        const double frame = w[0];
        if (frame < 0 || frame > kMaxKeyFrame || (!keys.empty() && frame <= keyFrame(keys.back()))) {
            // Two keys on one frame would make a segment of no length.
            debugPrintf("animLoadScene: key at frame %g out of order in %s\n", frame, path.c_str());
            continue;
        }
        MotionKey key{};
        const int f = static_cast<int>(frame);
        if (!keys.empty()) {
            // A key's state describes the stretch that follows it, while the file gives the flag
            // on the key that ends the stretch. The state is therefore written into the previous
            // key once the next one is known.
            MotionKey& prev = keys.back();
            int state = kStateSpline;
            // Between neighbouring frames there is nothing to interpolate, so the previous key is
            // simply held.
            if (keyFrame(prev) + 1 == f) {
                state = kStateConstant;
            } else if (second[1][0] == '1') {
                state = kStateLinear;
            }
            setKey(prev, keyFrame(prev), state);
        }
        setKey(key, f, kStateConstant);
        key.kind = kKeyRaw;
        for (int c = 0; c < 3; ++c) {
            // Scene units are divided by the same divisor as the pivots, so that motion and pivot
            // stay in proportion.
            key.position[c] = static_cast<float>(v[c] / divisor);
        }
        // The file puts heading before pitch, the key puts pitch first: angles 0, 1 and 2 turn
        // about x, y and z, in the order that orientation takes them.
        key.angles[0] = static_cast<float>(v[4] * kDegToRad);
        key.angles[1] = static_cast<float>(v[3] * kDegToRad);
        key.angles[2] = static_cast<float>(v[5] * kDegToRad);
        keys.push_back(key);
    }
    if (keys.empty()) {
        debugPrintf("animLoadScene: no usable keys in %s\n", path.c_str());
    } else {
        // A second motion section for the same object in one scene replaces the first; without the
        // release the earlier array would be lost.
        rcRelease(m.keys[object]);
        MotionKey* array = rcNew<MotionKey>(static_cast<int32_t>(keys.size()));
        std::memcpy(static_cast<void*>(array), keys.data(), sizeof(MotionKey) * keys.size());
        m.keys[object] = array;
        m.keyCount[object] = static_cast<int32_t>(keys.size());
        m.lastKeyFrame[object] = keyFrame(keys.back());
        m.currentKey[object] = 0;
    }
    const size_t last = li - 1;
    if (li < lines.size()) {
        const size_t a = lines[li].find_first_not_of(" \t");
        const size_t b = lines[li].find_first_of(" \t\r\n", a);
        const std::string word =
            a == std::string::npos ? "" : lines[li].substr(a, b == std::string::npos ? std::string::npos : b - a);
        // If some other line follows the keys, the index of the last key line is returned, so that
        // the caller still gets to see that line.
        if (compareNoCase(word.c_str(), "EndBehavior") != 0) {
            debugPrintf("%s: Expecting EndBehavior, got %s\n", path.c_str(), word.c_str());
            return last;
        }
        const size_t c = b == std::string::npos ? std::string::npos : lines[li].find_first_not_of(" \t", b);
        // Only a value starting with 2 makes the motion repeat; any other, or none, holds it at
        // its ends.
        m.endBehaviour[object] = (c != std::string::npos && lines[li][c] == '2') ? kEndRepeat : kEndClamp;
        return li;
    }
    debugPrintf("%s: Expecting EndBehavior, got %s\n", path.c_str(), "end of file");
    return last;
}

void prepare(SceneAnimation* a)
{
    for (int s = 0; s < a->motionCount; ++s) {
        const SceneMotion& m = a->motions[s];
        for (int o = 0; o < a->objectCount; ++o) {
            MotionKey* keys = m.keys[o];
            const int n = m.keyCount[o];
            // Copies share their key arrays, so another copy may have prepared these already. The
            // kind then is no longer raw, and working on them twice is avoided.
            if (keys == nullptr || n <= 0 || keys[0].kind != kKeyRaw) {
                continue;
            }
            // A motion with more keys than the scene has frames is not interpolated at all; each
            // key is held as a constant.
            if (n > m.frameCount) {
                for (int k = 0; k < n; ++k) {
                    makeConstant(keys[k]);
                }
            } else {
                animPrepareKeys(keys, n);
            }
        }
    }
    a->prepared |= 1;
}

// Points each object's current key at the key in force at the scene's frame.
void seekKeys(SceneAnimation* a)
{
    SceneMotion& m = a->motions[a->current];
    for (int o = 0; o < a->objectCount; ++o) {
        const int n = m.keyCount[o];
        if (n <= 0) {
            continue;
        }
        const int local = m.endBehaviour[o] == kEndRepeat ? repeatLocal(m.frame, m.lastKeyFrame[o])
                                                          : clampLocal(m.frame, m.lastKeyFrame[o]);
        int k = 0;
        // Stops at the last key that is not later than the local frame. If even the first key is
        // later, the first is used.
        while (k + 1 < n && keyFrame(m.keys[o][k + 1]) <= local) {
            ++k;
        }
        m.currentKey[o] = k;
    }
}

bool sceneAtEnd(const SceneAnimation* a, int step)
{
    const SceneMotion& m = a->motions[a->current];
    for (int o = 0; o < a->objectCount; ++o) {
        // One repeating object with keys is enough for the scene never to report an end.
        if (m.keyCount[o] > 0 && m.endBehaviour[o] == kEndRepeat) {
            return false;
        }
    }
    return step > 0 ? m.frame >= m.frameCount - 1 : m.frame <= 0;
}

// The deep form makes the objects with objCopyNode, the other with objCloneNode; everything else
// is the same for both. The copy starts on scene 0 whatever the source was showing, though each
// scene keeps the frame and elapsed time it had.
SceneAnimation* copyAnimation(const SceneAnimation* src, bool deep)
{
    if (src == nullptr) {
        return nullptr;
    }
    SceneAnimation* a = newAnimation();
    a->objectCount = src->objectCount;
    a->motionCount = src->motionCount;
    a->current = 0;
    // Keys are shared; an unprepared source leaves the preparing to whichever copy evaluates first.
    a->prepared = src->prepared;
    const int n = src->objectCount;
    a->objects = static_cast<Object3D**>(std::calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(Object3D*)));
    for (int i = 0; i < n; ++i) {
        a->objects[i] = deep ? objCopyNode(src->objects[i]) : objCloneNode(src->objects[i]);
        a->objects[i]->tag = i;
    }
    a->parents = rcRetain(src->parents);
    a->names = rcRetain(src->names);
    a->cloneSource = rcRetain(src->cloneSource);
    if (src->motionCount > 0) {
        const size_t count = static_cast<size_t>(src->motionCount);
        a->motions = static_cast<SceneMotion*>(std::malloc(sizeof(SceneMotion) * count));
        a->pivots = static_cast<Vec3**>(std::malloc(sizeof(Vec3*) * count));
        for (int s = 0; s < src->motionCount; ++s) {
            const SceneMotion& from = src->motions[s];
            SceneMotion& m = a->motions[s];
            // Copies the plain values and, for the moment, the source's pointers. Each counted
            // pointer is then retained, and currentKey is replaced by a private array so that the
            // copies can play independently.
            m = from;
            m.endBehaviour = rcRetain(from.endBehaviour);
            m.keyCount = rcRetain(from.keyCount);
            m.lastKeyFrame = rcRetain(from.lastKeyFrame);
            m.keys = rcRetain(from.keys);
            // Each object's key array is retained as well as the array holding them, because
            // releaseMotion releases both for every holder.
            for (int o = 0; o < n; ++o) {
                rcRetain(from.keys[o]);
            }
            m.currentKey = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(n > 0 ? n : 1)));
            std::memcpy(m.currentKey, from.currentKey, sizeof(int32_t) * static_cast<size_t>(n));
            a->pivots[s] = rcRetain(src->pivots[s]);
        }
    }
    linkObjects(a);
    return a;
}

}  // namespace

void animSetLoadObjectFunction(AnimLoadObjectFn fn)
{
    g_loadObject = fn;
}

void animInit() {}

void animShutdown() {}

// Cuts the name to its slot, numbers it if it was used before, and writes it to names[n]. With
// "wing.lwo" and "wing.lwo-1" already there, a third "wing.lwo" becomes "wing.lwo-2" and the
// result is 0, the first one's index. Comparing only the new name's length is what lets the
// numbered ones count too. A name not seen before gives -1.
int animUniqueName(char (*names)[kAnimNameSize], const char* name, int n)
{
    char cut[kAnimNameSize];
    std::snprintf(cut, sizeof cut, "%s", name);
    const size_t len = std::strlen(cut);
    int count = 0;
    int first = -1;
    for (int i = 0; i < n; ++i) {
        if (compareNoCase(names[i], cut, len) == 0) {
            if (count++ == 0) {
                first = i;
            }
        }
    }
    char numbered[kAnimNameSize + 16];
    std::snprintf(numbered, sizeof numbered, count > 0 ? "%s-%d" : "%s", cut, count);
    // Names are cut to their slot.
    std::memcpy(names[n], numbered, kAnimNameSize - 1);
    names[n][kAnimNameSize - 1] = '\0';
    return count > 0 ? first : -1;
}

SceneAnimation* animLoadScene(SceneAnimation* animation, const char* name, void* context)
{
    if (name == nullptr) {
        return animation;
    }
    const std::string full = name;
    const size_t cut = full.find_last_of("/\\");
    const std::string folderPart = cut == std::string::npos ? "" : full.substr(0, cut) + "/";
    std::string file = cut == std::string::npos ? full : full.substr(cut + 1);
    if (file.find('.') == std::string::npos) {
        file += ".scs";
    }
    const char* resolved = interpretResolvePath(file.c_str());
    const std::string folder = std::string(resolved != nullptr ? resolved : "") + folderPart;
    // The extension is only replaced here: "ship" has become "ship.scs" for the path lookup, and
    // the file that is opened is "ship.lws".
    const std::string path = folder + file.substr(0, file.rfind('.')) + ".lws";
    debugPrintf("Loading %s.\n", path.c_str());

    DbFile* f = trackedDbOpen(path.c_str(), "rt", __FILE__, __LINE__);
    if (f == nullptr) {
        debugPrintf("couldn't load animation %s for read\n", path.c_str());
        return animation;
    }
    std::vector<std::string> lines;
    readLines(f, path.c_str(), lines);
    trackedDbClose(f);
    if (lines.empty() || !startsWith(lines[0], "LWSC")) {
        debugPrintf("%s not a valid scene file\n", path.c_str());
        return animation;
    }
    // The header starts after the "LWSC" line and the one following it.
    size_t at = 2;
    Header header{};
    if (!readHeader(lines, at, header)) {
        debugPrintf("animLoadScene: %s skipped\n", path.c_str());
        return animation;
    }

    const bool created = animation == nullptr;
    SceneAnimation* a = created ? newAnimation() : animation;
    // Only the first scene creates objects. For a later one the existing pool is kept, and the
    // count is compared at the end.
    if (a->objectCount == 0) {
        if (a->objects != nullptr) {
            debugPrintf("objpool already defined for animation\n");
            return animation;
        }
        if (!buildPool(a, lines, at, folder, context)) {
            if (created) {
                animFree(a);
            } else if (a->objectCount == 0 && a->objects != nullptr) {
                std::free(a->objects);
                a->objects = nullptr;
            }
            return animation;
        }
    }

    // Remembered because addMotion switches to the new scene, which must be undone if the scene
    // turns out not to fit.
    const int previous = a->current;
    SceneMotion& m = addMotion(a, header);
    const int sceneIndex = a->motionCount - 1;
    const int n = a->objectCount;
    std::vector<std::array<char, kAnimNameSize>> sceneNames;
    int seen = 0;
    int object = -1;
    std::string tokens[4];
    for (size_t li = at; li < lines.size(); ++li) {
        const std::string& line = lines[li];
        if (isObjectLine(line)) {
            if (!validObjectLine(line, tokens)) {
                debugPrintf("bad object load line, got %s\n", line.c_str());
                object = -1;
                continue;
            }
            const int index = seen++;
            object = -1;
            if (index >= n) {
                debugPrintf("Too many objects! %d %d\n", index, n);
                continue;
            }
            sceneNames.resize(static_cast<size_t>(index) + 1);
            // Repeats the numbering that buildPool used, so the second "wing.lwo" of this scene is
            // looked up as "wing.lwo-1". The match is by name, so scenes may list their objects in
            // different orders.
            animUniqueName(reinterpret_cast<char(*)[kAnimNameSize]>(sceneNames.data()), baseName(tokens[1]).c_str(),
                           index);
            const char* objectName = sceneNames[static_cast<size_t>(index)].data();
            for (int j = 0; j < n; ++j) {
                if (compareNoCase(a->names[j], objectName) == 0) {
                    object = j;
                    break;
                }
            }
            if (object < 0) {
                debugPrintf("couldn't find object name %s\n", objectName);
            }
            continue;
        }
        // Lines before the first object, and those of an object that was not found, are passed
        // over.
        if (object < 0) {
            continue;
        }
        if (startsWith(line, "ObjectMotion")) {
            // li is left on the last line that belonged to the section, and the loop's own
            // increment moves past it.
            li = readObjectMotion(lines, li, m, object, path);
        } else if (startsWith(line, "PivotPoint")) {
            double v[4];
            std::string pt[4];
            if (splitLine(line, pt, 4) != 4 || !parseNumber(pt[1], &v[1]) || !parseNumber(pt[2], &v[2]) ||
                !parseNumber(pt[3], &v[3])) {
                debugPrintf("badly formed pivot line %s\n", line.c_str());
                continue;
            }
            const int divisor = objGetUnitDivisor() > 0 ? objGetUnitDivisor() : 1;
            a->pivots[sceneIndex][object] = Vec3{static_cast<float>(v[1] / divisor), static_cast<float>(v[2] / divisor),
                                                 static_cast<float>(v[3] / divisor)};
        }
    }
    if (seen != n) {
        debugPrintf("Object count mismatch relative to other animations.\n");
        // The earlier scenes stay as they were.
        releaseMotion(a->motions[sceneIndex], n);
        rcRelease(a->pivots[sceneIndex]);
        --a->motionCount;
        a->current = previous;
        if (created) {
            animFree(a);
        }
        // The result is null even when scenes were being added to an existing animation. That
        // animation remains the caller's, who must have kept the pointer.
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        objSetPivotVec(a->objects[i], a->pivots[0][i]);
    }
    return a;
}

SceneAnimation* animLoadSceneSimple(SceneAnimation* animation, const char* name)
{
    return animLoadScene(animation, name, nullptr);
}

void sceneSetAnimation(SceneAnimation* animation, int index, int mode)
{
    if (animation == nullptr || index < 0 || index >= animation->motionCount) {
        debugPrintf("sceneSetAnimation: no scene %d\n", index);
        return;
    }
    animation->current = index;
    SceneMotion& m = animation->motions[index];
    // Mode 1 starts at the first frame, any other mode at the last, ready for a negative step.
    m.frame = static_cast<int16_t>(mode == 1 ? 0 : m.frameCount - 1);
    m.elapsedMs = 0;
    for (int i = 0; i < animation->objectCount; ++i) {
        objSetPivotVec(animation->objects[i], animation->pivots[index][i]);
    }
    // animAdvance searches from the current keys it finds, so they have to match the new frame
    // before it runs.
    seekKeys(animation);
}

int animAdvance(SceneAnimation* animation, int step)
{
    if (animation == nullptr || animation->motionCount == 0 || step == 0) {
        return 0;
    }
    SceneMotion& m = animation->motions[animation->current];
    if ((m.flags & kMotionStopped) != 0) {
        return 0;
    }
    // An untimed scene moves by one step on each call, whatever the time passed. A timed one moves
    // by as many frames as the elapsed time covers, which can be none.
    int passes = 1;
    if ((m.flags & kMotionTimed) != 0) {
        m.elapsedMs += static_cast<int32_t>(mainGetFrameMs());
        passes = 0;
        if (m.msPerFrame > 0 && m.elapsedMs >= m.msPerFrame) {
            // The remainder is carried over so that no time is lost: at 33 ms per frame, 70 ms
            // give 2 passes and leave 4 ms for the next call.
            passes = m.elapsedMs / m.msPerFrame;
            m.elapsedMs %= m.msPerFrame;
        }
    }
    for (int p = 0; p < passes; ++p) {
        m.frame = static_cast<int16_t>(m.frame + step);
        for (int o = 0; o < animation->objectCount; ++o) {
            const int n = m.keyCount[o];
            if (n <= 0) {
                continue;
            }
            const MotionKey* keys = m.keys[o];
            int start = m.currentKey[o];
            if (start < 0 || start >= n) {
                start = 0;
            }
            int local = 0;
            if (m.endBehaviour[o] == kEndRepeat) {
                local = repeatLocal(m.frame, m.lastKeyFrame[o]);
                // A current key later than the local frame means the motion has wrapped, so the
                // search starts over. With keys at 0, 5 and 10, going from frame 9 to 10 takes the
                // local frame from 10 to 1, and key 0 is in force again.
                if (keyFrame(keys[start]) > local) {
                    start = 0;
                }
            } else {
                local = clampLocal(m.frame, m.lastKeyFrame[o]);
            }
            if (keyFrame(keys[start]) <= local) {
                int k = start;
                while (k + 1 < n && keyFrame(keys[k + 1]) <= local) {
                    ++k;
                }
                m.currentKey[o] = k;
            } else {
                // The motion is running backwards past the current key. Keys lie at least one
                // frame apart, so for a step of -1 going back a single key is enough.
                m.currentKey[o] = start > 0 ? start - 1 : 0;
            }
        }
    }
    // Evaluated even if no frame passed, so a finished scene reports its end on every call.
    return sceneAtEnd(animation, step) ? 1 : 0;
}

void animPrepareKeys(MotionKey* keys, int n)
{
    if (keys == nullptr || n <= 0) {
        return;
    }
    const size_t count = static_cast<size_t>(n);
    std::vector<double> h(count, 1.0);
    std::vector<double> y(count);
    std::vector<double> alpha(count, 0.0);
    std::vector<double> l(count, 1.0);
    std::vector<double> mu(count, 0.0);
    std::vector<double> z(count, 0.0);
    std::vector<double> b(count, 0.0);
    std::vector<double> c(count, 0.0);
    std::vector<double> d(count, 0.0);
    for (int i = 0; i + 1 < n; ++i) {
        const double span = keyFrame(keys[i + 1]) - keyFrame(keys[i]);
        // Falls back to 1 so that the divisions by h cannot be by zero.
        h[static_cast<size_t>(i)] = span > 0 ? span : 1.0;
    }
    // Linear pairs and spline coefficients go to a side table first: the key's raw values are
    // needed for every channel.
    std::vector<double> linear(count * 12, 0.0);
    // Each key has six channels, three for position and three for angles. A channel takes 2 values
    // in linear and 4 in cubic, so channel ch of key i starts at i * 24 + ch * 4 here.
    std::vector<double> cubic(count * 24, 0.0);
    for (int ch = 0; ch < 6; ++ch) {
        for (int i = 0; i < n; ++i) {
            y[static_cast<size_t>(i)] = ch < 3 ? keys[i].position[ch] : keys[i].angles[ch - 3];
        }
        for (int i = 0; i < n; ++i) {
            const size_t at = static_cast<size_t>(i) * 12 + static_cast<size_t>(ch) * 2;
            linear[at] = y[static_cast<size_t>(i)];
            linear[at + 1] =
                i + 1 < n ? (y[static_cast<size_t>(i) + 1] - y[static_cast<size_t>(i)]) / h[static_cast<size_t>(i)]
                          : 0.0;
        }
        l[0] = 1.0;
        mu[0] = 0.0;
        z[0] = 0.0;
        // Forward pass for a natural cubic spline, one channel at a time. It runs through all the
        // keys, including those held or joined by lines, so they too shape the splines next to
        // them.
        for (int i = 1; i + 1 < n; ++i) {
            const size_t u = static_cast<size_t>(i);
            alpha[u] = 3.0 * (y[u + 1] - y[u]) / h[u] - 3.0 * (y[u] - y[u - 1]) / h[u - 1];
            l[u] = 2.0 * (h[u - 1] + h[u]) - h[u - 1] * mu[u - 1];
            mu[u] = h[u] / l[u];
            z[u] = (alpha[u] - h[u - 1] * z[u - 1]) / l[u];
        }
        c[count - 1] = 0.0;
        // Back substitution from the last key, where c is 0. Keys at frames 0, 10 and 20 with
        // values 0, 10 and 0 give alpha = -6, l = 40 and c = -0.15 for the middle key. The first
        // stretch then has b = 1.5 and d = -0.005, and at its end 1.5 * 10 - 0.005 * 1000 = 10,
        // the middle key's value.
        for (int j = n - 2; j >= 0; --j) {
            const size_t u = static_cast<size_t>(j);
            c[u] = z[u] - mu[u] * c[u + 1];
            b[u] = (y[u + 1] - y[u]) / h[u] - h[u] * (c[u + 1] + 2.0 * c[u]) / 3.0;
            d[u] = (c[u + 1] - c[u]) / (3.0 * h[u]);
        }
        for (int i = 0; i < n; ++i) {
            const size_t u = static_cast<size_t>(i);
            const size_t at = u * 24 + static_cast<size_t>(ch) * 4;
            cubic[at] = y[u];
            cubic[at + 1] = i + 1 < n ? b[u] : 0.0;
            cubic[at + 2] = i + 1 < n ? c[u] : 0.0;
            cubic[at + 3] = i + 1 < n ? d[u] : 0.0;
        }
    }
    for (int i = 0; i < n; ++i) {
        MotionKey& k = keys[i];
        // Nothing follows the last key, so it is held whatever its state says.
        const int state = i + 1 == n ? kStateConstant : keyState(k);
        const size_t u = static_cast<size_t>(i);
        if (state == kStateConstant) {
            makeConstant(k);
        } else if (state == kStateLinear) {
            k.kind = kKeyLinear;
            for (int ch = 0; ch < 6; ++ch) {
                k.coef[ch][0] = linear[u * 12 + static_cast<size_t>(ch) * 2];
                k.coef[ch][1] = linear[u * 12 + static_cast<size_t>(ch) * 2 + 1];
                k.coef[ch][2] = 0.0;
                k.coef[ch][3] = 0.0;
            }
        } else {
            k.kind = kKeyCubic;
            for (int ch = 0; ch < 6; ++ch) {
                for (int q = 0; q < 4; ++q) {
                    k.coef[ch][q] = cubic[u * 24 + static_cast<size_t>(ch) * 4 + static_cast<size_t>(q)];
                }
            }
        }
    }
}

void animEvaluate(SceneAnimation* animation)
{
    if (animation == nullptr || animation->motionCount == 0) {
        return;
    }
    if ((animation->prepared & 1) == 0) {
        // Done on first use, so that a scene is prepared only after all of its keys have been
        // read.
        prepare(animation);
    }
    const SceneMotion& m = animation->motions[animation->current];
    for (int o = 0; o < animation->objectCount; ++o) {
        Object3D* object = animation->objects[o];
        const int n = m.keyCount[o];
        if (object == nullptr || n <= 0) {
            continue;
        }
        int k = m.currentKey[o];
        if (k < 0 || k >= n) {
            k = 0;
        }
        const MotionKey& key = m.keys[o][k];
        const int local = m.endBehaviour[o] == kEndRepeat ? repeatLocal(m.frame, m.lastKeyFrame[o])
                                                          : clampLocal(m.frame, m.lastKeyFrame[o]);
        // Frames since the key, the variable the coefficients were made for: a key at 5 and a
        // scene frame of 7 give a local frame of 8 and t = 3.
        const double t = local - keyFrame(key);
        double v[6];
        switch (key.kind) {
        case kKeyConstant:
            // The stored matrix and position are taken directly, and the continue skips the
            // conversion from angles at the end of the loop.
            object->orientation = key.matrix;
            object->position = Vec3{key.position[0], key.position[1], key.position[2]};
            continue;
        case kKeyLinear:
            for (int ch = 0; ch < 6; ++ch) {
                v[ch] = key.coef[ch][0] + key.coef[ch][1] * t;
            }
            break;
        case kKeyCubic:
            for (int ch = 0; ch < 6; ++ch) {
                // The cubic a + b*t + c*t^2 + d*t^3, written so that it needs only three
                // multiplications.
                v[ch] = key.coef[ch][0] + t * (key.coef[ch][1] + t * (key.coef[ch][2] + key.coef[ch][3] * t));
            }
            break;
        default:
            continue;
        }
        // The angles are interpolated, not the matrices, so the result is a proper rotation for
        // every t.
        orientation(object->orientation, v[3], v[4], v[5]);
        object->position = Vec3{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    }
}

void animSetTimed(SceneAnimation* animation, int on)
{
    if (animation == nullptr || animation->motionCount == 0) {
        return;
    }
    SceneMotion& m = animation->motions[animation->current];
    // Affects the current scene only; the others keep their own flag.
    m.flags = on != 0 ? (m.flags | kMotionTimed) : (m.flags & ~kMotionTimed);
}

void animSetFrameRate(SceneAnimation* animation, float fps)
{
    if (animation == nullptr || animation->motionCount == 0) {
        return;
    }
    SceneMotion& m = animation->motions[animation->current];
    m.framesPerSecond = fps;
    if (fps > 0.0f) {
        m.msPerFrame = static_cast<int32_t>(1000.0f / fps);
        // A positive rate also restarts a scene that was stopped, by an earlier rate of 0 or by a
        // bad one in its file.
        m.flags &= ~kMotionStopped;
    } else {
        m.flags |= kMotionStopped;
    }
}

void animScale(SceneAnimation* animation, float s)
{
    if (animation == nullptr) {
        return;
    }
    for (int i = 0; i < animation->objectCount; ++i) {
        if (animation->parents[i] < 0) {
            objScale(animation->objects[i], s, s, s);
        }
    }
    for (int sc = 0; sc < animation->motionCount; ++sc) {
        const SceneMotion& m = animation->motions[sc];
        for (int o = 0; o < animation->objectCount; ++o) {
            Vec3& p = animation->pivots[sc][o];
            p = Vec3{p.x * s, p.y * s, p.z * s};
            for (int k = 0; k < m.keyCount[o]; ++k) {
                MotionKey& key = m.keys[o][k];
                if (key.kind > kKeyCubic) {
                    std::printf("Invalid frame state.\n");
                    continue;
                }
                // Only channels 0 to 2, the position, are scaled; the angles stay. Multiplying all
                // four coefficients scales the whole curve: at s = 0.5 a position of 4 moving 2
                // per frame becomes 2 moving 1.
                for (int c = 0; c < 3; ++c) {
                    key.position[c] *= s;
                    for (double& coef : key.coef[c]) {
                        coef *= s;
                    }
                }
            }
        }
    }
    objComputeBounds(animation->root);
}

SceneAnimation* animCopy(const SceneAnimation* animation)
{
    return copyAnimation(animation, false);
}

SceneAnimation* animCopyDeep(const SceneAnimation* animation)
{
    return copyAnimation(animation, true);
}

void animFree(SceneAnimation* animation)
{
    if (animation == nullptr) {
        return;
    }
    const int n = animation->objectCount;
    Object3D* root = animation->root;
    // The links are cut so that each objFreeTree call frees a single node. With the tree intact,
    // freeing the root would take the objects along, and the loop below would free them again. The
    // root must no longer hang from another object, since that object's child list is not touched
    // here.
    root->parent = nullptr;
    root->firstChild = nullptr;
    root->nextSibling = nullptr;
    objFreeTree(root);
    for (int i = 0; i < n && animation->objects != nullptr; ++i) {
        Object3D* o = animation->objects[i];
        if (o != nullptr) {
            o->parent = nullptr;
            o->firstChild = nullptr;
            o->nextSibling = nullptr;
            objFreeTree(o);
        }
    }
    // The counted arrays disappear only with their last holder, so copies of this animation go on
    // playing.
    for (int s = 0; s < animation->motionCount; ++s) {
        releaseMotion(animation->motions[s], n);
        rcRelease(animation->pivots[s]);
    }
    rcRelease(animation->parents);
    rcRelease(animation->names);
    rcRelease(animation->cloneSource);
    std::free(animation->objects);
    std::free(animation->motions);
    std::free(animation->pivots);
    std::free(animation);
}

// Stores a copy, so the caller still owns and frees the animation passed in. Names are cut to 31
// characters and must fit in them for the lookup to match. The result is the new number of
// entries.
int animPoolAdd(const char* name, const SceneAnimation* animation)
{
    PoolEntry entry{};
    std::snprintf(entry.name, sizeof entry.name, "%s", name != nullptr ? name : "");
    entry.animation = animCopy(animation);
    g_pool.push_back(entry);
    return static_cast<int>(g_pool.size());
}

namespace {

int poolFind(const char* name, SceneAnimation** out, bool deep)
{
    if (name == nullptr) {
        return 0;
    }
    // Compared with regard to case; of two entries with the same name the one added first is
    // found. Each hit makes a new copy, which the caller frees with animFree. With a null out this
    // is only a test for presence.
    for (const PoolEntry& e : g_pool) {
        if (std::strcmp(e.name, name) == 0) {
            if (out != nullptr) {
                *out = deep ? animCopyDeep(e.animation) : animCopy(e.animation);
            }
            return 1;
        }
    }
    return 0;
}

}  // namespace

int animPoolFind(const char* name, SceneAnimation** out)
{
    return poolFind(name, out, false);
}

int animPoolFindDeep(const char* name, SceneAnimation** out)
{
    return poolFind(name, out, true);
}

void animPoolFree()
{
    for (PoolEntry& e : g_pool) {
        animFree(e.animation);
    }
    g_pool.clear();
    g_pool.shrink_to_fit();
}

int animPoolCount()
{
    return static_cast<int>(g_pool.size());
}

namespace {

Light* g_scene_light = nullptr;

// The scene light comes from the sun's side of the object: a directional light's position is a
// point on the side its light comes from.
void place_scene_light(const Object3D* object)
{
    if (g_scene_light == nullptr) {
        return;
    }
    const WorldObject* sun = spaceGetSun();
    if (sun == nullptr) {
        // A system without a sun: no light from where the last sun was.
        lightOff(g_scene_light);
        return;
    }
    const Vec3& at = sun->model->position;
    // The offset from the object to the sun: a sun at x = 100 and an object at x = 30 put the
    // light at x = 70.
    lightSetPosition(g_scene_light, Vec3{at.x - object->position.x, at.y - object->position.y,
                                         at.z - object->position.z});
    lightOn(g_scene_light);
}

}  // namespace

void animSetSceneLight(Light* light)
{
    g_scene_light = light;
}

Light* animGetSceneLight()
{
    return g_scene_light;
}

float animRender(Object3D* object, SceneAnimation* animation, uint32_t renderFlags)
{
    if (viewportGetCurrent() == nullptr || object == nullptr) {
        return 0.0f;
    }
    if (animation == nullptr || animation->root == nullptr) {
        // An object without an animation is drawn as it is, and the scene light is not moved for
        // it.
        return polyRenderObject(object, renderFlags);
    }
    // The root is attached only for this one draw, so the same animation can be drawn below
    // another object next. Keys are evaluated before the render call, which then draws the objects
    // in their new places.
    objAttach(object, animation->root);
    animEvaluate(animation);
    place_scene_light(object);
    const float result = polyRenderObject(object, renderFlags);
    // Leaves the root free again, as animFree needs it to be.
    objDetach(animation->root);
    return result;
}
