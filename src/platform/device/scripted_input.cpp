/*
 * Plays back input described in a JSON script. Parse checks the whole text and lets EventReader
 * expand each event into per-frame actions, which are sorted by frame, checked for sensible touch
 * order and only then made the current script. Apply, called as frames advance, feeds the actions
 * that have come due to InputFeed, Reachability and LocationService. Clicks on named UI objects
 * take another path: they wait in a list until TakePendingClicks collects them. The script, its
 * playback position and that list live in one shared Script object.
 */
#include "platform/device/scripted_input.h"

#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/device/input.h"
#include "platform/device/key.h"
#include "platform/device/location_service.h"
#include "platform/device/screen.h"
#include "platform/io/reachability.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <sstream>

namespace platform {

namespace {

using nlohmann::json;

// Taps, drags and pinches have no kind of their own here, because the reader breaks them down into
// touch begins, moves and ends.
enum class ActionKind {
    TouchBegin,
    TouchMove,
    TouchEnd,
    TouchCancel,
    MouseDown,
    MouseUp,
    MouseMove,
    Wheel,
    KeyDown,
    KeyUp,
    Text,
    Gyro,
    Click,
    Network,
    Gps,
    Location,
};

enum class LocationSwitch { On, Off, Stuck };

// One thing to feed in one frame; events expand into one or more of these.
struct Action {
    // The frame in which the action is due; for the later parts of a tap, key, drag or pinch this
    // lies after the event's own frame.
    long frame = 0;
    ActionKind kind = ActionKind::Wheel;
    int source = 0;  // index of the event in the file
    int id = 0;      // finger, mouse button
    // In the script's own coordinates; scaling to the screen waits until the action is fed.
    glm::vec2 pos{0.0f};
    float value = 0.0f;
    glm::quat attitude{0.0f, 0.0f, 0.0f, 0.0f};
    Key key = Key::None;
    NetworkReachability network = NetworkReachability::NotReachable;
    LocationSwitch location = LocationSwitch::On;
    float latitude = 0.0f;
    float longitude = 0.0f;
    float altitude = 0.0f;
    // The typed text for Text, the name of the UI object for Click.
    std::string text;
};

// A script together with its playback state. The actions are in ascending frame order, and next is
// the index of the first one not yet fed, so everything before it is done.
struct Script {
    bool loaded = false;
    bool scaled = false;
    // The screen size the positions were written for; it has a meaning only when scaled is set,
    // and both parts are then at least 1.
    glm::vec2 reference{0.0f};
    std::vector<Action> actions;
    size_t next = 0;
    std::string sourceName;
    std::vector<ScriptedClick> pendingClicks;
};

Script& Current() {
    static Script script;
    return script;
}

// The field names that select an event's kind. Read looks for them and AllowOnly lets them pass,
// so a new kind needs an entry here as well as a branch in Read.
constexpr const char* KINDS[] = {"touch", "tap",  "drag",  "pinch",   "mouse", "key",     "text",
                                 "wheel", "gyro", "click", "network", "gps",   "location"};

// Reads one event and appends its actions; every error names the event.
class EventReader {
public:
    // The source name, the event and the output list are kept as references and must outlive the
    // reader. Parse meets this by using a temporary reader for each event.
    EventReader(const std::string& sourceName, int eventIndex, const json& eventJson,
                std::vector<Action>& actions)
        : source(sourceName), index(eventIndex), event(eventJson), out(actions) {}

    // Reads the frame first so that later errors can name it, then finds the single kind, then
    // hands its value to the matching branch. Each branch checks the event's other fields before
    // it appends actions.
    void Read() {
        if (!event.is_object()) {
            Fail("an event must be an object");
        }
        frame = ReadFrame("frame", event.find("frame"));
        std::string kind;
        // The loop runs through the whole table even after a match, so that an event with both
        // "tap" and "key" is refused and does not silently lose one of them.
        for (const char* k : KINDS) {
            if (event.contains(k)) {
                if (!kind.empty()) {
                    Fail("has both \"" + kind + "\" and \"" + k + "\"; one kind per event");
                }
                kind = k;
            }
        }
        if (kind.empty()) {
            Fail(
                "names no event kind (touch, tap, drag, pinch, mouse, key, text, wheel, gyro, click, "
                "network, "
                "gps, location)");
        }
        const json& v = event.at(kind);
        if (kind == "touch") {
            ReadTouch(v);
        } else if (kind == "tap") {
            AllowOnly({"id"});
            int id = ReadId(event, "id");
            glm::vec2 pos = ReadVec2(v, "tap");
            Push(frame, ActionKind::TouchBegin, id, pos);
            // The finger lifts one frame later: a tap at frame 10 begins in 10 and ends in 11.
            Push(frame + 1, ActionKind::TouchEnd, id, pos);
        } else if (kind == "drag") {
            AllowOnly({});
            ReadDrag(v);
        } else if (kind == "pinch") {
            AllowOnly({});
            ReadPinch(v);
        } else if (kind == "mouse") {
            ReadMouse(v);
        } else if (kind == "key") {
            AllowOnly({});
            Key key = Key::None;
            // ParseKey refuses "None", so a key event always carries a real key.
            if (!v.is_string() || !ParseKey(v.get<std::string>(), key)) {
                Fail("\"key\" must be a key name such as \"Escape\", \"Space\", \"Return\" or \"G\"");
            }
            // The key is set through the returned reference at once, because the next Push may
            // reallocate the list and leave that reference dangling. The key goes up one frame
            // after it goes down.
            Push(frame, ActionKind::KeyDown, 0, {}).key = key;
            Push(frame + 1, ActionKind::KeyUp, 0, {}).key = key;
        } else if (kind == "text") {
            AllowOnly({});
            if (!v.is_string()) {
                Fail("\"text\" must be a string");
            }
            Push(frame, ActionKind::Text, 0, {}).text = v.get<std::string>();
        } else if (kind == "wheel") {
            AllowOnly({});
            Push(frame, ActionKind::Wheel, 0, {}).value = ReadNumber(v, "wheel");
        } else if (kind == "gyro") {
            AllowOnly({});
            ReadGyro(v);
        } else if (kind == "click") {
            AllowOnly({});
            if (!v.is_string() || v.get<std::string>().empty()) {
                Fail("\"click\" must be the name of a UI object");
            }
            Push(frame, ActionKind::Click, 0, {}).text = v.get<std::string>();
        } else if (kind == "network") {
            AllowOnly({});
            NetworkReachability reach = NetworkReachability::NotReachable;
            if (!v.is_string() || !Reachability::Parse(v.get<std::string>(), reach)) {
                Fail("\"network\" must be \"wifi\", \"mobile\" or \"none\"");
            }
            Push(frame, ActionKind::Network, 0, {}).network = reach;
        } else if (kind == "gps") {
            AllowOnly({});
            ReadGps(v);
        } else {
            // The kind came from KINDS, so "location" is the only one left here. A kind added to
            // the table without its own branch would end up in this one.
            AllowOnly({});
            ReadLocation(v);
        }
    }

private:
    // Throws in every case, and the noreturn mark lets callers carry on after a check without a
    // return. A message looks like "demo.json: events[3] (frame 12): missing "pos"".
    [[noreturn]] void Fail(const std::string& problem) const {
        std::string where = source + ": events[" + std::to_string(index) + "]";
        // The frame is still -1 while the frame field itself is being read, so errors up to that
        // point give only the event's index.
        if (frame >= 0) {
            where += " (frame " + std::to_string(frame) + ")";
        }
        throw ScriptedInputError(where + ": " + problem);
    }

    // Rejects keys that belong to no kind and are not in extra (catches typos such as "fram").
    void AllowOnly(std::initializer_list<const char*> extra) const {
        // Kind names can pass without a closer look because Read has already made sure that
        // exactly one is present.
        for (const auto& item : event.items()) {
            const std::string& k = item.key();
            if (k == "frame" || k == "comment") {
                continue;
            }
            bool known =
                std::any_of(std::begin(KINDS), std::end(KINDS), [&](const char* c) { return k == c; }) ||
                std::any_of(extra.begin(), extra.end(), [&](const char* c) { return k == c; });
            if (!known) {
                Fail("unknown field \"" + k + "\"");
            }
        }
    }

    // The caller supplies the failure so that it can word the message; if that callback returned
    // instead of throwing, the loop would go on to the next field.
    static void AllowFields(const json& object, std::initializer_list<const char*> allowed,
                            const std::function<void(const std::string&)>& fail) {
        for (const auto& item : object.items()) {
            if (std::none_of(allowed.begin(), allowed.end(),
                             [&](const char* c) { return item.key() == c; })) {
                fail(item.key());
            }
        }
    }

    long ReadFrame(const char* name, json::const_iterator it) {
        if (it == event.end()) {
            Fail(std::string("missing \"") + name + "\"");
        }
        // The integer test comes first, so the range tests work on a whole number. A value written
        // as 10.0 is refused too, since the parser stores it as floating point.
        if (!it->is_number_integer() || it->get<long long>() < 0 ||
            it->get<long long>() > std::numeric_limits<int>::max()) {
            Fail(std::string("\"") + name + "\" must be a whole number of frames, 0 or more");
        }
        return static_cast<long>(it->get<long long>());
    }

    float ReadNumber(const json& v, const std::string& what) const {
        if (!v.is_number()) {
            Fail("\"" + what + "\" must be a number");
        }
        // The range is tested on the double, before narrowing, so the float that results is
        // finite.
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 1e9) {
            Fail("\"" + what + "\" is out of range");
        }
        return static_cast<float>(d);
    }

    // The lower limit of 1 matters because Step divides by this count. The upper one bounds the
    // expansion: a drag of 100000 frames gives 100002 actions, with its begin and end.
    int ReadCount(const json& object, const char* name) const {
        auto it = object.find(name);
        if (it == object.end()) {
            Fail(std::string("missing \"") + name + "\"");
        }
        if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > 100000) {
            Fail(std::string("\"") + name + "\" must be a whole number from 1 to 100000");
        }
        return static_cast<int>(it->get<long long>());
    }

    // Serves finger ids and mouse buttons alike; a missing field means 0, the first finger or the
    // primary button.
    int ReadId(const json& object, const char* name) const {
        auto it = object.find(name);
        if (it == object.end()) {
            return 0;
        }
        if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 1000) {
            Fail(std::string("\"") + name + "\" must be a whole number from 0 to 1000");
        }
        return static_cast<int>(it->get<long long>());
    }

    // Errors in a component name its position, for example "pos[1]" for a bad y.
    glm::vec2 ReadVec2(const json& v, const std::string& what) const {
        if (!v.is_array() || v.size() != 2) {
            Fail("\"" + what + "\" must be [x, y]");
        }
        return {ReadNumber(v[0], what + "[0]"), ReadNumber(v[1], what + "[1]")};
    }

    // The reference points into the parsed document, so it is valid only as long as that document
    // lives.
    const json& Field(const json& object, const char* name) const {
        auto it = object.find(name);
        if (it == object.end()) {
            Fail(std::string("missing \"") + name + "\"");
        }
        return *it;
    }

    void CheckObject(const json& v, const char* kind, std::initializer_list<const char*> allowed) const {
        if (!v.is_object()) {
            Fail(std::string("\"") + kind + "\" must be an object");
        }
        AllowFields(v, allowed,
                    [&](const std::string& k) { Fail("unknown field \"" + k + "\" in \"" + kind + "\""); });
    }

    // Appends an action with the common fields filled in and returns it so that the caller can set
    // those of its kind. The reference holds only until the next Push.
    Action& Push(long at, ActionKind kind, int id, glm::vec2 pos) {
        Action& a = out.emplace_back();
        a.frame = at;
        a.kind = kind;
        a.source = index;
        a.id = id;
        a.pos = pos;
        return a;
    }

    void ReadTouch(const json& v) {
        AllowOnly({"id", "pos"});
        if (!v.is_string()) {
            Fail("\"touch\" must be \"begin\", \"move\", \"end\" or \"cancel\"");
        }
        std::string phase = v.get<std::string>();
        int id = ReadId(event, "id");
        // A cancel returns before the position is read, so it needs no "pos"; begin, move and end
        // all require one.
        if (phase == "cancel") {
            Push(frame, ActionKind::TouchCancel, id, {});
            return;
        }
        ActionKind kind = ActionKind::TouchBegin;
        if (phase == "move") {
            kind = ActionKind::TouchMove;
        } else if (phase == "end") {
            kind = ActionKind::TouchEnd;
        } else if (phase != "begin") {
            Fail("\"touch\" must be \"begin\", \"move\", \"end\" or \"cancel\"");
        }
        Push(frame, kind, id, ReadVec2(Field(event, "pos"), "pos"));
    }

    void ReadDrag(const json& v) {
        CheckObject(v, "drag", {"id", "from", "to", "frames"});
        int id = ReadId(v, "id");
        glm::vec2 from = ReadVec2(Field(v, "from"), "from");
        glm::vec2 to = ReadVec2(Field(v, "to"), "to");
        int frames = ReadCount(v, "frames");
        // From (0, 0) to (100, 0) in 4 frames, starting at frame 10: begin at x = 0 in frame 10,
        // moves to 25, 50, 75 and 100 in frames 11 to 14, end at 100 in frame 15.
        Push(frame, ActionKind::TouchBegin, id, from);
        for (int k = 1; k <= frames; ++k) {
            Push(frame + k, ActionKind::TouchMove, id, Step(from, to, k, frames));
        }
        // The end has a frame of its own after the last move, so the move that reaches the target
        // is not in the same frame as the release.
        Push(frame + frames + 1, ActionKind::TouchEnd, id, to);
    }

    void ReadPinch(const json& v) {
        CheckObject(v, "pinch", {"ids", "center", "from", "to", "frames"});
        int ids[2] = {0, 1};
        if (auto it = v.find("ids"); it != v.end()) {
            if (!it->is_array() || it->size() != 2) {
                Fail("\"ids\" must be [first finger, second finger]");
            }
            // The two array elements are wrapped in an object because ReadId looks its value up by
            // field name; this gives them the same range check as a single finger's id.
            json pair = {{"a", (*it)[0]}, {"b", (*it)[1]}};
            ids[0] = ReadId(pair, "a");
            ids[1] = ReadId(pair, "b");
            if (ids[0] == ids[1]) {
                Fail("the two fingers of a pinch need different ids");
            }
        }
        glm::vec2 center = ReadVec2(Field(v, "center"), "center");
        float from = ReadNumber(Field(v, "from"), "from");
        float to = ReadNumber(Field(v, "to"), "to");
        // A negative distance would put the first finger on the right and the second on the left.
        if (from < 0.0f || to < 0.0f) {
            Fail("pinch distances must not be negative");
        }
        int frames = ReadCount(v, "frames");
        // The fingers lie left and right of the centre, the given distance apart.
        auto fingers = [&](float distance, ActionKind kind, long at) {
            // Half the distance goes to each side: a centre of (100, 50) and a distance of 40 put
            // the fingers at x = 80 and x = 120, both at y = 50.
            Push(at, kind, ids[0], center - glm::vec2(distance * 0.5f, 0.0f));
            Push(at, kind, ids[1], center + glm::vec2(distance * 0.5f, 0.0f));
        };
        fingers(from, ActionKind::TouchBegin, frame);
        for (int k = 1; k <= frames; ++k) {
            // Both fingers move in the same frame, which keeps the centre fixed. Going from 100 to
            // 200 in 2 frames, the distance is 150 and then 200.
            fingers(Step(from, to, k, frames), ActionKind::TouchMove, frame + k);
        }
        fingers(to, ActionKind::TouchEnd, frame + frames + 1);
    }

    // The k-th of n equal steps; exact for whole-pixel ends, and exactly the end at k = n.
    template <typename T>
    static T Step(T from, T to, int k, int n) {
        // Multiplying before dividing avoids a rounded fraction k / n: 0 to 10 in 3 steps ends
        // with 10 * 3 / 3, which is 10. The template serves both the positions of a drag and the
        // distances of a pinch.
        return from + (to - from) * static_cast<float>(k) / static_cast<float>(n);
    }

    void ReadMouse(const json& v) {
        AllowOnly({"pos", "button"});
        if (!v.is_string()) {
            Fail("\"mouse\" must be \"down\", \"up\" or \"move\"");
        }
        std::string what = v.get<std::string>();
        ActionKind kind = ActionKind::MouseMove;
        if (what == "down") {
            kind = ActionKind::MouseDown;
        } else if (what == "up") {
            kind = ActionKind::MouseUp;
        } else if (what != "move") {
            Fail("\"mouse\" must be \"down\", \"up\" or \"move\"");
        }
        // The button is optional and is checked for moves too, although Feed passes no button on
        // for them.
        int button = ReadId(event, "button");
        // ReadId has already refused negative numbers, so only the upper limit is left to test.
        if (button > 2) {
            Fail("\"button\" must be 0, 1 or 2");
        }
        Push(frame, kind, button, ReadVec2(Field(event, "pos"), "pos"));
    }

    void ReadGyro(const json& v) {
        if (!v.is_array() || v.size() != 4) {
            Fail("\"gyro\" must be [x, y, z, w]");
        }
        // The quaternion constructor takes w first while the script lists it last, so [0, 0, 0, 1]
        // becomes the identity rotation.
        glm::quat q(ReadNumber(v[3], "gyro[3]"), ReadNumber(v[0], "gyro[0]"), ReadNumber(v[1], "gyro[1]"),
                    ReadNumber(v[2], "gyro[2]"));
        Push(frame, ActionKind::Gyro, 0, {}).attitude = q;
    }

    void ReadGps(const json& v) {
        if (!v.is_array() || (v.size() != 2 && v.size() != 3)) {
            Fail("\"gps\" must be [latitude, longitude] or [latitude, longitude, altitude]");
        }
        float lat = ReadNumber(v[0], "gps[0]");
        float lon = ReadNumber(v[1], "gps[1]");
        if (lat < -90.0f || lat > 90.0f || lon < -180.0f || lon > 180.0f) {
            Fail("\"gps\" latitude must lie in [-90, 90] and longitude in [-180, 180]");
        }
        // The action is already in the list while the altitude is read. If that read fails, the
        // exception makes Parse drop its unfinished script, so the partial action is not played.
        Action& a = Push(frame, ActionKind::Gps, 0, {});
        a.latitude = lat;
        a.longitude = lon;
        a.altitude = v.size() == 3 ? ReadNumber(v[2], "gps[2]") : 0.0f;
    }

    void ReadLocation(const json& v) {
        std::string what = v.is_string() ? v.get<std::string>() : "";
        LocationSwitch s = LocationSwitch::On;
        if (what == "off") {
            s = LocationSwitch::Off;
        } else if (what == "stuck") {
            s = LocationSwitch::Stuck;
        } else if (what != "on") {
            Fail("\"location\" must be \"on\", \"off\" or \"stuck\"");
        }
        Push(frame, ActionKind::Location, 0, {}).location = s;
    }

    const std::string& source;
    int index;
    const json& event;
    std::vector<Action>& out;
    long frame = -1;
};

// What CheckTouchSequences knows about one finger at the current point of its walk through the
// actions.
struct FingerTrack {
    bool down = false;
    int since = 0;      // event that put it down
    // Frames in a script start at 0, so -1 does not match the frame of a begin.
    long endedAt = -1;  // frame it last went up
};

// Touch events must make sense per finger: a finger goes down before it moves or ends, and not twice.
void CheckTouchSequences(const std::string& source, const std::vector<Action>& actions) {
    // The walk follows playback order, so the actions must already be sorted by frame. A finger
    // still down after the last action is accepted.
    std::map<int, FingerTrack> fingers;
    for (const Action& a : actions) {
        bool isTouch = a.kind == ActionKind::TouchBegin || a.kind == ActionKind::TouchMove ||
                       a.kind == ActionKind::TouchEnd || a.kind == ActionKind::TouchCancel;
        if (!isTouch) {
            continue;
        }
        // The first mention of an id creates a track that is up, so a move or end without a begin
        // is caught below.
        FingerTrack& f = fingers[a.id];
        std::string where = source + ": events[" + std::to_string(a.source) + "] (frame " +
                            std::to_string(a.frame) + "): touch " + std::to_string(a.id);
        if (a.kind == ActionKind::TouchBegin) {
            if (f.down) {
                throw ScriptedInputError(where + " begins while already down (since events[" +
                                         std::to_string(f.since) + "])");
            }
            // Two taps of one finger at frames 10 and 11 fail here, as the first ends in frame 11
            // where the second begins; frames 10 and 12 work.
            if (f.endedAt == a.frame) {
                throw ScriptedInputError(where + " begins in the frame it ended; begin one frame later");
            }
            f.down = true;
            f.since = a.source;
        } else if (!f.down) {
            throw ScriptedInputError(where + (a.kind == ActionKind::TouchMove ? " moves" : " ends") +
                                     " but is not down");
        } else if (a.kind != ActionKind::TouchMove) {
            // Ends and cancels both free the finger for a later begin.
            f.down = false;
            f.endedAt = a.frame;
        }
    }
}

// Scales each axis on its own from the reference size to the current screen. With a reference of
// 1280 x 720 and a screen of 2560 x 1440, (100, 50) becomes (200, 100). The size is read when the
// action is fed, so a resize during playback affects the actions after it.
glm::vec2 ToScreen(const Script& s, glm::vec2 pos) {
    if (!s.scaled) {
        return pos;
    }
    return {pos.x * static_cast<float>(Screen::Width()) / s.reference.x,
            pos.y * static_cast<float>(Screen::Height()) / s.reference.y};
}

// Carries out one due action. The script is passed along for its scaling data and because a click
// is added to its pending list.
void Feed(Script& s, const Action& a) {
    switch (a.kind) {
        case ActionKind::TouchBegin:
            InputFeed::TouchBegin(a.id, ToScreen(s, a.pos));
            break;
        case ActionKind::TouchMove:
            InputFeed::TouchMove(a.id, ToScreen(s, a.pos));
            break;
        case ActionKind::TouchEnd:
            InputFeed::TouchEnd(a.id, ToScreen(s, a.pos));
            break;
        case ActionKind::TouchCancel:
            InputFeed::TouchCancel(a.id);
            break;
        case ActionKind::MouseDown:
            InputFeed::MouseDown(a.id, ToScreen(s, a.pos));
            break;
        case ActionKind::MouseUp:
            InputFeed::MouseUp(a.id, ToScreen(s, a.pos));
            break;
        case ActionKind::MouseMove:
            InputFeed::MouseMove(ToScreen(s, a.pos));
            break;
        case ActionKind::Wheel:
            InputFeed::Wheel(a.value);
            break;
        case ActionKind::KeyDown:
            InputFeed::KeyDown(a.key);
            break;
        case ActionKind::KeyUp:
            InputFeed::KeyUp(a.key);
            break;
        case ActionKind::Text:
            InputFeed::Text(a.text);
            break;
        case ActionKind::Gyro:
            InputFeed::SetGyroAttitude(a.attitude);
            break;
        case ActionKind::Click:
            Log::Debug("scripted click on " + a.text);
            // The second string names the event and its frame, so that whoever handles the click
            // can say which script entry it came from.
            s.pendingClicks.push_back({a.text, s.sourceName + ": events[" + std::to_string(a.source) +
                                                   "] (frame " + std::to_string(a.frame) + ")"});
            break;
        case ActionKind::Network:
            Reachability::Set(a.network);
            break;
        case ActionKind::Gps:
            LocationService::SetDesktopFix(a.latitude, a.longitude, a.altitude);
            break;
        case ActionKind::Location:
            // Both switches are set each time, so the newest event replaces the effect of earlier
            // ones: "on" also releases a stuck service, and "stuck" also enables a disabled one.
            // None of them starts the service.
            LocationService::SetStuckInitializing(a.location == LocationSwitch::Stuck);
            LocationService::SetEnabledByUser(a.location != LocationSwitch::Off);
            break;
    }
}

}  // namespace

// Reads the whole file into memory and uses its path as the source name in messages. Failure to
// read is a StorageError; faulty content is a ScriptedInputError from Parse. An empty file counts
// as faulty content, since it is not valid JSON.
void ScriptedInput::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw StorageError("cannot read scripted input " + path + ": " + std::strerror(errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw StorageError("cannot read scripted input " + path + ": " + std::strerror(errno));
    }
    Parse(text.str(), path);
}

void ScriptedInput::Parse(std::string_view text, const std::string& sourceName) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        // Not only syntax: a number too large for a double is an out_of_range error of the parser.
        throw ScriptedInputError(sourceName + ": not valid JSON: " + e.what());
    }
    if (!root.is_object()) {
        throw ScriptedInputError(sourceName + ": the top level must be an object with \"events\"");
    }
    // Everything is built in this local script, so an exception at any point leaves the script
    // that was loaded before, and its playback position, as they were.
    Script script;
    for (const auto& item : root.items()) {
        if (item.key() != "screen" && item.key() != "events" && item.key() != "comment") {
            throw ScriptedInputError(sourceName + ": unknown top-level field \"" + item.key() + "\"");
        }
    }
    if (auto it = root.find("screen"); it != root.end()) {
        const json& s = *it;
        // The order of the tests matters: the array and its size come before the elements, and the
        // integer tests before the comparisons. Requiring sizes above 0 also keeps the division in
        // ToScreen valid.
        if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() || !s[1].is_number_integer() ||
            s[0].get<long long>() <= 0 || s[1].get<long long>() <= 0 || s[0].get<long long>() > 100000 ||
            s[1].get<long long>() > 100000) {
            throw ScriptedInputError(sourceName + ": \"screen\" must be [width, height] in whole pixels");
        }
        script.scaled = true;
        script.reference = {static_cast<float>(s[0].get<long long>()),
                            static_cast<float>(s[1].get<long long>())};
    }
    auto events = root.find("events");
    if (events == root.end() || !events->is_array()) {
        throw ScriptedInputError(sourceName + ": \"events\" must be an array");
    }
    for (size_t i = 0; i < events->size(); ++i) {
        EventReader(sourceName, static_cast<int>(i), (*events)[i], script.actions).Read();
    }
    // Taps, drags and pinches reach into later frames, so file order is not frame order: a key
    // event at frame 2 has to land in the middle of a drag that runs from frame 0 to 6. The stable
    // sort keeps actions of the same frame in the order they were written.
    std::stable_sort(script.actions.begin(), script.actions.end(),
                     [](const Action& a, const Action& b) { return a.frame < b.frame; });
    CheckTouchSequences(sourceName, script.actions);
    script.loaded = true;
    script.sourceName = sourceName;
    script.pendingClicks.reserve(8);
    // Replaces the old script as a whole, including its position and any clicks not yet collected,
    // so playback starts with the first action.
    Current() = std::move(script);
    Log::Info("scripted input " + sourceName + ": " + std::to_string(events->size()) + " events");
}

// Feeds everything due up to and including this frame, so actions of skipped frames are caught up
// and not lost. With actions at frames 3, 5, 5 and 9, Apply(5) as the first call feeds three and
// leaves the last; calling it again with 5 feeds nothing.
void ScriptedInput::Apply(long frameIndex) {
    Script& s = Current();
    while (s.next < s.actions.size() && s.actions[s.next].frame <= frameIndex) {
        Feed(s, s.actions[s.next]);
        ++s.next;
    }
}

void ScriptedInput::TakePendingClicks(std::vector<ScriptedClick>& out) {
    // Cleared before the swap, or old clicks in the caller's list would become pending and be
    // returned again by the next call. The swap also hands the caller's buffer over for reuse.
    out.clear();
    out.swap(Current().pendingClicks);
}

bool ScriptedInput::IsLoaded() {
    // True for a script with an empty event list as well.
    return Current().loaded;
}

long ScriptedInput::LastFrame() {
    const Script& s = Current();
    // The list is sorted, so the last action has the highest frame. Expanded parts count: a lone
    // tap at frame 10 gives 11. Without actions the result is -1.
    return s.actions.empty() ? -1 : s.actions.back().frame;
}

void ScriptedInput::Clear() {
    // Uncollected clicks go too, but input already fed stays: a finger the script put down is not
    // lifted by this.
    Current() = Script{};
}

}  // namespace platform
