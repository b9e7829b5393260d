#pragma once
// Forming teaching classes (分班) for the walking subjects of one grade: every student gets one
// teaching class for each of his or her walking courses, the classes of a student lie in distinct
// blocks (走班时段), and
//   - every class holds between minSize and maxSize students, and no more than its room's seats;
//   - in each block a teacher takes at most one class and a room holds at most one class;
//   - a teacher takes only courses he or she may teach, and at most weeklyLimit lessons a week.
// Preferred, in this order: the given number of blocks (or the fewest), the fewest classes, even
// sizes within a course, students of one 行政班 together, even teacher loads.
//
// Plain data in, plain data out; no Qt. The work runs on combinations (students with the same
// courses are interchangeable): counts and a SAT model of which course may lie in which block prove
// an impossible request first; a local search then spreads the combinations over block patterns and
// the classes over blocks; the students are named last. The same input and seed give the same
// result. Causes are Chinese sentences a 教务 can act on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvora::zouban {

// A subject at one level that walks (e.g. 物理选考), taught in teaching classes.
struct Course {
    std::string name;     // "物理选考": names the classes ("物理选考1班") and the causes
    std::string subject;  // "物理": courses of one subject share their teachers in the causes
    std::string label;    // the course in a combination's name ("物理", or "物理学考")
    int hours = 0;        // weekly lessons of one class
};

struct FormingTeacher {
    std::string name;
    int weeklyLimit = 0;       // walking lessons a week at most; 0 no limit
    std::vector<int> courses;  // the courses the teacher may take
};

struct FormingRoom {
    std::string name;
    int seats = 0;
};

struct FormingStudent {
    int adminClass = 0;        // index into adminClasses
    std::vector<int> courses;  // the student's walking courses (indexes into courses)
};

struct FormingInput {
    std::vector<Course> courses;
    std::vector<FormingTeacher> teachers;
    std::vector<FormingRoom> rooms;
    std::vector<std::string> adminClasses;
    std::vector<FormingStudent> students;
    int blocks = 0;  // 0: as few as possible
    int minSize = 1;
    int maxSize = 50;
    std::uint32_t seed = 1;
    // Moves of the local search per number of blocks tried (0: the default). The result depends
    // on it, never on the clock.
    long long effort = 0;
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(int percent)> progress;
};

struct FormedClass {
    int course = 0;
    int number = 1;  // 1, 2, ... within the course, in block order
    int block = 0;   // 0-based
    int teacher = 0;
    int room = 0;
    std::vector<int> students;  // ascending student indexes
};

enum class FormingStatus {
    Formed,
    Impossible,  // proven: no forming exists (causes say why)
    NotFound,    // none found within the effort, and none proven impossible
    Cancelled,
};

struct FormingResult {
    FormingStatus status = FormingStatus::NotFound;
    int blocks = 0;
    std::vector<FormedClass> classes;
    std::vector<std::string> causes;
};

FormingResult FormTeachingClasses(const FormingInput& in);

// "物理+化学+生物": a combination of courses as the causes and the statistics name it.
std::string CombinationName(const FormingInput& in, const std::vector<int>& courses);

}  // namespace kelvora::zouban
