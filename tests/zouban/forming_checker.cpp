/*
 * Judges a formed grade against its request in two passes: one walk over the result's classes
 * checks each class's course, block, size, teacher and room, counts teacher and room uses per
 * block, adds up teacher hours and records which classes each student sits in; a second walk then
 * checks teacher weekly limits and each student's seats against their chosen courses. Each broken
 * rule adds one readable line, so an empty vector means the result keeps every rule.
 */
#include "zouban/forming_checker.h"

#include <map>
#include <set>
#include <sstream>

namespace kelvora::testing {

std::vector<std::string> FormingViolations(const zouban::FormingInput& in,
                                           const zouban::FormingResult& result) {
    std::vector<std::string> out;
    // Streams all parts into one string with a fold expression, so say("class ", 3, " has no
    // room") yields a single line "class 3 has no room".
    auto say = [&](const auto&... parts) {
        std::ostringstream s;
        (s << ... << parts);
        out.push_back(s.str());
    };
    const int blocks = result.blocks;
    // Only a positive request pins the count; with in.blocks at zero any count is accepted, and
    // classes are then judged against the result's own count.
    if (in.blocks > 0 && blocks != in.blocks) say("asked for ", in.blocks, " blocks, got ", blocks);
    // Which classes each student sits in, by course.
    std::vector<std::map<int, std::vector<size_t>>> seats(in.students.size());
    std::map<std::pair<int, int>, int> teacherInBlock, roomInBlock;
    std::map<int, int> teacherHours;
    for (size_t i = 0; i < result.classes.size(); ++i) {
        const zouban::FormedClass& k = result.classes[i];
        // A class with no valid course skips every later check, since the course's name and hours
        // are indexed by it.
        if (k.course < 0 || size_t(k.course) >= in.courses.size()) {
            say("class ", i, " has no valid course");
            continue;
        }
        // A block out of range is reported but the class is still checked for size, teacher, room
        // and students.
        if (k.block < 0 || k.block >= blocks) say("class ", i, " lies outside the blocks");
        const int size = int(k.students.size());
        if (size < in.minSize || size > in.maxSize)
            say("class ", i, " (", in.courses[size_t(k.course)].name, ") has ", size, " students");
        if (k.teacher < 0 || size_t(k.teacher) >= in.teachers.size()) {
            say("class ", i, " has no teacher");
        } else {
            bool may = false;
            // The teacher may teach the class only if the class's course is among the teacher's
            // listed courses.
            for (int c : in.teachers[size_t(k.teacher)].courses) may = may || c == k.course;
            if (!may) say("class ", i, " is taught by a teacher not allowed the course");
            // The counter flags the second and every later class of one teacher in one block: a
            // third class in block 1 adds a second line.
            if (++teacherInBlock[{k.teacher, k.block}] > 1)
                say("teacher ", k.teacher, " twice in block ", k.block);
            // Hours come from the course, per class: three classes of a 5-hour course give 15.
            teacherHours[k.teacher] += in.courses[size_t(k.course)].hours;
        }
        if (k.room < 0 || size_t(k.room) >= in.rooms.size()) {
            say("class ", i, " has no room");
        } else {
            if (in.rooms[size_t(k.room)].seats < size) say("class ", i, " does not fit its room");
            if (++roomInBlock[{k.room, k.block}] > 1) say("room ", k.room, " twice in block ", k.block);
        }
        for (int s : k.students) {
            if (s < 0 || size_t(s) >= in.students.size()) {
                say("class ", i, " holds an unknown student");
                continue;
            }
            seats[size_t(s)][k.course].push_back(i);
        }
    }
    for (const auto& [teacher, hours] : teacherHours) {
        const int limit = in.teachers[size_t(teacher)].weeklyLimit;
        // A limit of zero or less means unlimited; 16 hours against a limit of 15 is reported.
        if (limit > 0 && hours > limit)
            say("teacher ", teacher, " teaches ", hours, " lessons, limit ", limit);
    }
    for (size_t s = 0; s < in.students.size(); ++s) {
        const std::set<int> chosen(in.students[s].courses.begin(), in.students[s].courses.end());
        std::set<int> usedBlocks;
        for (const auto& [course, list] : seats[s]) {
            if (!chosen.count(course)) say("student ", s, " sits in course ", course, " not chosen");
            // Example: a student placed in two 物理 classes gives "sits in 2 classes of course 0".
            if (list.size() != 1) say("student ", s, " sits in ", list.size(), " classes of course ", course);
            // Blocks are gathered across all of the student's courses, so two classes of different
            // courses in one block clash too.
            for (size_t i : list)
                if (!usedBlocks.insert(result.classes[i].block).second)
                    say("student ", s, " has two classes in block ", result.classes[i].block);
        }
        // A chosen course with no seat at all is reported here, since the loop above only sees
        // courses the student sits in.
        for (int c : chosen)
            if (!seats[s].count(c)) say("student ", s, " has no class of course ", c);
    }
    return out;
}

}  // namespace kelvora::testing
