// motionguides.cpp - the guide lines of the pan/crop records.  A record
// keeps its editor's guides, so that the editor reopened on the same owner
// shows them as they were left; the owner's block has no room for a list
// beside the owner and the keyframes, so they are held here by record.
// They are never stored: a record read back, made anew or freed has none.
// The editor reads and changes them on the UI thread; a record is freed
// by whoever destroys its owner, so the table has a lock of its own (a
// leaf: nothing is called under it).
#include <map>
#include <mutex>
#include <vector>
#include "talun/motionedit.h"
#include "motioninternal.h"

namespace {

struct GuideTable {
    std::mutex lock;
    std::map<const tVIDEOMOTION*, std::vector<tMOTIONGUIDE>> byRecord;
};

GuideTable& table()
{
    static GuideTable t;
    return t;
}

}  // namespace

tMOTIONGUIDES VideoMotion_GetGuides(const tVIDEOMOTION* m)
{
    GuideTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = m ? t.byRecord.find(m) : t.byRecord.end();
    if (it == t.byRecord.end() || it->second.empty())
        return tMOTIONGUIDES{nullptr, 0};
    return tMOTIONGUIDES{it->second.data(), (LONG)it->second.size()};
}

LONG VideoMotion_AddGuide(tVIDEOMOTION* m, DWORD flags, float position)
{
    if (!m || !(m->flags & MOTION_VALID))
        return -1;
    GuideTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    try {
        std::vector<tMOTIONGUIDE>& list = t.byRecord[m];
        list.push_back(tMOTIONGUIDE{position, flags});
        return (LONG)list.size() - 1;
    } catch (...) {
        return -1;  // the drag goes on without a guide
    }
}

BOOL VideoMotion_MoveGuide(tVIDEOMOTION* m, LONG index, float position)
{
    GuideTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = m ? t.byRecord.find(m) : t.byRecord.end();
    if (it == t.byRecord.end() || index < 0 || index >= (LONG)it->second.size())
        return FALSE;
    it->second[(size_t)index].position = position;
    return TRUE;
}

void VideoMotion_ForgetGuides(const tVIDEOMOTION* m)
{
    GuideTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.byRecord.erase(m);
}
