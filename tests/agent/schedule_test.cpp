// The agent's schedule arithmetic and today's list, on fixed dates.
#include "common/jobs/schedule.h"

#include <gtest/gtest.h>

#include "agent/scheduler/agentlists.h"
#include "agent/scheduler/agentschedule.h"
#include "platform/text/keyindex.h"

namespace {

int At(int h, int m) { return h * 60 + m; }

DateTime Day(int y, int mo, int d, int h = 10, int mi = 0) {
    DateTime t;
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = 0;
    return t;
}

}  // namespace

TEST(AgentSchedule, ReadsTwelveAndTwentyFourHourTimes) {
    EXPECT_EQ(ReadDayTime("12:00:00 AM"), 0);
    EXPECT_EQ(ReadDayTime("1:05:00 PM"), 13 * 3600 + 5 * 60);
    EXPECT_EQ(ReadDayTime("23:59:00"), 23 * 3600 + 59 * 60);
}

TEST(AgentSchedule, NextRunTable) {
    struct Case {
        int start, end, frequency, now, expected;
        const char* why;
    } cases[] = {
        {At(0, 0), At(23, 59), 15, At(10, 7), At(10, 15), "the worked example"},
        // Counted from the start, not from the start's minute within the hour.
        {At(8, 0), At(20, 0), 90, At(10, 40), At(11, 0), "every 90 min from 8:00"},
        {At(8, 15), At(18, 0), 60, At(10, 40), At(11, 15), "hourly from 8:15"},
        {At(8, 15), At(18, 0), 60, At(17, 40), At(8, 15), "past the end: the next day's start"},
        // No wrap past midnight: the run after 23:50 is tomorrow's start, not 0:00 today.
        {At(0, 0), At(23, 59), 15, At(23, 50), At(0, 0), "window to 23:59"},
        {At(22, 0), At(23, 59), 15, At(23, 50), At(22, 0), "a late window is not run all night"},
        {At(23, 30), At(23, 30), 99, At(23, 31), At(23, 30), "a single run waits for its next day"},
        {At(23, 30), At(23, 30), 99, At(0, 9), At(23, 30), "a single run at 0:09"},
        {At(9, 0), At(17, 0), 30, At(7, 0), At(9, 0), "before the window"},
        {At(9, 0), At(17, 0), 30, At(9, 0), At(9, 30), "at a run: the one after"},
        {At(9, 0), At(17, 0), 30, At(16, 45), At(17, 0), "the end itself runs"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeNextRun(c.start, c.end, c.frequency, c.now), c.expected) << c.why;
    EXPECT_EQ(NextRunText(At(11, 15), "8:15:00 AM"), "111500");
    EXPECT_EQ(NextRunText(At(0, 0), "12:00:00 AM"), "00000");
}

TEST(AgentSchedule, RunsFallingInASpan) {
    const AgentSchedule s = *ReadAgentSchedule("7~D~0 1 2 3 4 5 6~08:00:00~20:00:00~90~08:00:00~*");
    EXPECT_TRUE(RunFallsIn(s, At(9, 29), At(9, 30)));
    EXPECT_FALSE(RunFallsIn(s, At(9, 30), At(9, 31)));
    // A busy tick that skipped 9:29 to 9:33 still finds the 9:30 run.
    EXPECT_TRUE(RunFallsIn(s, At(9, 28), At(9, 33)));
    EXPECT_TRUE(RunFallsIn(s, -1, At(8, 0)));
    EXPECT_FALSE(RunFallsIn(s, At(20, 0), At(23, 59)));
    const AgentSchedule once = *ReadAgentSchedule("8~D~0 1 2 3 4 5 6~23:30:00~23:30:00~99~23:30:00~*");
    EXPECT_TRUE(RunFallsIn(once, At(23, 29), At(23, 30)));
    EXPECT_FALSE(RunFallsIn(once, -1, At(0, 9)));
}

TEST(AgentSchedule, DueOnTheDayByKind) {
    // 15 May 2024 was a Wednesday.
    const DateTime wednesday = Day(2024, 5, 15);
    EXPECT_EQ(WeekDay(wednesday), 3);
    struct Case {
        const char* row;
        DateTime day;
        bool due;
    } cases[] = {
        {"1~D~0 1 2 3 4 5 6~08:00:00~18:00:00~60~08:00:00~*", wednesday, true},
        {"1~W~1 3 5~08:00:00~18:00:00~60~08:00:00~*", wednesday, true},
        {"1~W~1 3 5~08:00:00~18:00:00~60~08:00:00~*", Day(2024, 5, 14), false},
        {"1~M~0 1 2 3 4 5 6~08:00:00~18:00:00~60~08:00:00~15", wednesday, true},
        {"1~M~0 1 2 3 4 5 6~08:00:00~18:00:00~60~08:00:00~05", Day(2024, 5, 5), true},
        {"1~M~0 1 2 3 4 5 6~08:00:00~18:00:00~60~08:00:00~15", Day(2024, 5, 5), false},
        {"1~O~0 1 2 3 4 5 6~08:00:00~08:00:00~99~08:00:00~05/15/2024", wednesday, true},
        {"1~O~0 1 2 3 4 5 6~08:00:00~08:00:00~99~08:00:00~05/15/2024", Day(2025, 5, 15), false},
    };
    for (const Case& c : cases) {
        const std::optional<AgentSchedule> s = ReadAgentSchedule(c.row);
        ASSERT_TRUE(s) << c.row;
        EXPECT_EQ(DueOnDay(*s, c.day), c.due) << c.row;
    }
    // Rows that do not read, or would never run, are left out, never fatal: "13" is no weekday.
    EXPECT_FALSE(ReadAgentSchedule("1~W~13~08:00:00~18:00:00~60~08:00:00~*"));
    EXPECT_FALSE(ReadAgentSchedule("1~O~0 1 2 3 4 5 6~08:00:00~08:00:00~99~08:00:00~5/15/24"));
    EXPECT_FALSE(ReadAgentSchedule("1~D~0~8 o'clock~18:00:00~60~x~*"));
    EXPECT_FALSE(ReadAgentSchedule("1~D~0~08:00:00~18:00:00~0~x~*"));
    EXPECT_FALSE(ReadAgentSchedule("1~D~0~08:00:00"));
}

// Every schedule the job window saves runs, or the window refuses it, by the one check both sides
// make: the window's choices through EncodeSchedule, the row it saves through the agent's reading, and
// the runs of a Wednesday and of the Thursday after it. A window past midnight runs on, its runs after
// midnight belonging to the day it started.
TEST(AgentSchedule, WhatTheWindowSavesRunsOrIsRefused) {
    const auto every = [](int n, bool hours, int start, int end) {
        ScheduleInput in;
        in.every = std::to_string(n);
        in.hours = hours;
        in.start = start * 60;
        in.end = end * 60;
        return in;
    };
    ScheduleInput overnightWeekly = every(1, true, At(22, 0), At(2, 0));
    overnightWeekly.occurrence = Occurrence::Weekly;
    overnightWeekly.days[3] = true;  // Wednesday
    ScheduleInput noDay;
    noDay.occurrence = Occurrence::Weekly;
    noDay.onceAt = true;
    noDay.onceTime = 6 * 3600;
    ScheduleInput badDay;
    badDay.occurrence = Occurrence::Monthly;
    badDay.monthDay = "32";
    badDay.onceAt = true;
    struct Case {
        const char* name;
        ScheduleInput in;
        const char* refusal;         // part of the window's message; empty: saved
        std::vector<int> wednesday;  // the runs of Wednesday 15 May 2024
        std::vector<int> thursday;   // and of the Thursday after it
    } cases[] = {
        {"every 15 minutes between 22:00 and 02:00",
         every(15, false, At(22, 0), At(2, 0)),
         "",
         {At(0, 0), At(0, 15), At(0, 30), At(0, 45), At(1, 0), At(1, 15), At(1, 30), At(1, 45), At(2, 0),
          At(22, 0), At(22, 15), At(22, 30), At(22, 45), At(23, 0), At(23, 15), At(23, 30), At(23, 45)},
         {At(0, 0), At(0, 15), At(0, 30), At(0, 45), At(1, 0), At(1, 15), At(1, 30), At(1, 45), At(2, 0),
          At(22, 0), At(22, 15), At(22, 30), At(22, 45), At(23, 0), At(23, 15), At(23, 30), At(23, 45)}},
        // Counted on from its start past midnight: 23:50, then 0:15 and 0:40.
        {"every 25 minutes between 23:00 and 00:45",
         every(25, false, At(23, 0), At(0, 45)),
         "",
         {At(0, 15), At(0, 40), At(23, 0), At(23, 25), At(23, 50)},
         {At(0, 15), At(0, 40), At(23, 0), At(23, 25), At(23, 50)}},
        {"Wednesdays, hourly between 22:00 and 02:00",
         overnightWeekly,
         "",
         {At(22, 0), At(23, 0)},
         {At(0, 0), At(1, 0), At(2, 0)}},
        {"weekly with no day", noDay, "Weekly: tick at least one day", {}, {}},
        {"monthly on day 32", badDay, "On Day: '32'", {}, {}},
    };
    const DateTime wednesday = Day(2024, 5, 15), thursday = Day(2024, 5, 16);
    for (const Case& c : cases) {
        ScheduleValues v;
        const Status saved = EncodeSchedule(c.in, v);
        if (*c.refusal) {
            EXPECT_FALSE(saved.ok()) << c.name;
            EXPECT_NE(saved.message().find(c.refusal), std::string::npos)
                << c.name << ": " << saved.message();
            // A row saved so before is not run by the agent either, and says why.
            ScheduleValues stored = v;
            if (std::string(c.name) == "weekly with no day")
                stored = {"W", "", "06:00:00", "06:00:00", "99", "06:00:00", "*"};
            else
                stored = {"M", "0 1 2 3 4 5 6", "00:00:00", "00:00:00", "99", "00:00:00", "32"};
            std::string why;
            std::string row = "1";
            for (const std::string& col : stored.Columns()) row += "~" + col;
            EXPECT_FALSE(ReadAgentSchedule(row, &why)) << c.name;
            EXPECT_NE(why.find(c.refusal), std::string::npos) << c.name << ": " << why;
            continue;
        }
        ASSERT_TRUE(saved.ok()) << c.name << ": " << saved.message();
        std::string row = "1";
        for (const std::string& col : v.Columns()) row += "~" + col;
        const std::optional<AgentSchedule> s = ReadAgentSchedule(row);
        ASSERT_TRUE(s) << c.name;
        // The runs a tick a minute finds, with the day's list built at its first minute.
        for (const auto& [day, expected] :
             {std::pair{wednesday, c.wednesday}, std::pair{thursday, c.thursday}}) {
            std::vector<int> runs;
            for (int m = 0; m < 24 * 60; ++m)
                if (ListedOnDay(*s, day) && LastRunOnDay(*s, day, m - 1, m)) runs.push_back(m);
            EXPECT_EQ(runs, expected) << c.name << " on the " << day.day;
        }
    }
    // The board's next run goes on past midnight.
    EXPECT_EQ(ComputeNextRun(At(22, 0), At(2, 0), 15, At(23, 50)), At(0, 0));
    EXPECT_EQ(ComputeNextRun(At(22, 0), At(2, 0), 15, At(1, 20)), At(1, 30));
    EXPECT_EQ(ComputeNextRun(At(22, 0), At(2, 0), 15, At(2, 0)), At(22, 0));
    EXPECT_EQ(ComputeNextRun(At(22, 0), At(2, 0), 15, At(12, 0)), At(22, 0));
}

// "On Day 31" runs in every month: on its last day where the month has no 31st (30 April, 29 February
// of a leap year, 28 February else), and the window says so as it saves the row. A single run at a
// moment already past is refused as the window saves it; a stored one that has passed is simply not
// due.
TEST(AgentSchedule, AMonthlyDayTheMonthLacksRunsOnItsLastDayAndAPastOnceIsRefused) {
    const auto monthly = [](const std::string& day) {
        return *ReadAgentSchedule("1~M~0 1 2 3 4 5 6~02:00:00~02:00:00~99~02:00:00~" + day);
    };
    const struct Case {
        const char* day;
        DateTime date;
        bool due;
    } cases[] = {
        {"31", Day(2024, 4, 30), true},  {"31", Day(2024, 4, 29), false}, {"31", Day(2024, 2, 29), true},
        {"31", Day(2023, 2, 28), true},  {"31", Day(2024, 3, 30), false}, {"31", Day(2024, 3, 31), true},
        {"30", Day(2024, 2, 29), true},  {"30", Day(2024, 4, 30), true},  {"29", Day(2024, 2, 29), true},
        {"29", Day(2024, 2, 28), false}, {"29", Day(2023, 2, 28), true},  {"15", Day(2024, 4, 30), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DueOnDay(monthly(c.day), c.date), c.due) << c.day << " on " << c.date.month << "/" << c.date.day;

    ScheduleInput day31;
    day31.occurrence = Occurrence::Monthly;
    day31.monthDay = "31";
    day31.onceAt = true;
    ScheduleValues v;
    ASSERT_TRUE(EncodeSchedule(day31, v, Day(2024, 5, 15)).ok());
    EXPECT_EQ(ScheduleNote(v),
              "On Day 31: in February, April, June, September and November, which have no day 31, the job "
              "runs on the month's last day.");
    day31.monthDay = "28";
    ASSERT_TRUE(EncodeSchedule(day31, v).ok());
    EXPECT_EQ(ScheduleNote(v), "");

    ScheduleInput once;
    once.occurrence = Occurrence::Once;
    once.onceAt = true;
    once.onceDate = {2024, 5, 15};
    once.onceTime = 9 * 3600;
    DateTime now = Day(2024, 5, 15);
    now.hour = 10;
    const Status past = EncodeSchedule(once, v, now);
    EXPECT_FALSE(past.ok());
    EXPECT_NE(past.message().find("Once: 05/15/2024 at 09:00:00 has passed"), std::string::npos)
        << past.message();
    now.hour = 8;
    EXPECT_TRUE(EncodeSchedule(once, v, now).ok());
    // Stored before, and past now: read, and due on its day only.
    const std::optional<AgentSchedule> stored = ReadAgentSchedule("1~O~0 1 2 3 4 5 6~09:00:00~09:00:00~99~09:00:00~05/15/2024");
    ASSERT_TRUE(stored);
    EXPECT_FALSE(DueOnDay(*stored, Day(2024, 5, 16)));
}

TEST(AgentSchedule, TodaysListIsRebuiltKeepingRunningEntries) {
    AgentLists lists;
    lists.jobs = {{"1", "SYBASE", "S1", "SQL_SCRIPT", "one", "Y", "a.sql", "out.htm", ".htm"},
                  {"2", "SYBASE", "S1", "SQL_SCRIPT", "two", "N", "b.sql", "", ".htm"}};
    lists.schedules = {*ReadAgentSchedule("1~D~0 1 2 3 4 5 6~12:00:00~18:00:00~60~x~*"),
                       *ReadAgentSchedule("2~W~1~08:00:00~18:00:00~60~x~*"),
                       *ReadAgentSchedule("9~D~0 1 2 3 4 5 6~08:00:00~18:00:00~60~x~*")};
    // Wednesday 10:00: job 1's window opens later today and is listed all the same; job 2 is
    // Mondays only; schedule 9 has no active job.
    std::vector<TodayEntry> today = BuildTodaysList(lists, Day(2024, 5, 15), {}, false);
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0].job.jobId, "1");
    EXPECT_EQ(today[0].nextRun, "120000");
    EXPECT_EQ(today[0].status, "waiting");
    // A running entry survives its job's deletion and a new day.
    today[0].status = "Running";
    lists.jobs.erase(lists.jobs.begin());
    today = BuildTodaysList(lists, Day(2024, 5, 20), today, false);
    ASSERT_EQ(today.size(), 2u);
    EXPECT_EQ(today[0].job.jobId, "2");
    EXPECT_EQ(today[1].status, "Running");
}

// Today's list built from 4N jobs costs about four times the list of N: each id is looked up once
// (a search per schedule costs sixteen times). The list is what it was: schedule order, a job's first
// schedule row, no schedule without its active job, an earlier entry's times and status kept on the
// same day, and a running entry whose job went stays for the board.
TEST(AgentSchedule, TodaysListIsBuiltByLookUps) {
    auto build = [](int n, std::vector<TodayEntry>& today) {
        AgentLists lists;
        std::vector<TodayEntry> previous;
        for (int i = 1; i <= n; ++i) {
            const std::string id = std::to_string(i);
            lists.jobs.push_back({id, "SYBASE", "S1", "SQL_SCRIPT", "job" + id, "N", "a.sql", "", ".htm"});
            lists.schedules.push_back(*ReadAgentSchedule(id + "~D~0 1 2 3 4 5 6~12:00:00~18:00:00~60~x~*"));
            // A second row of every tenth job, and a schedule of a job that is not active.
            if (i % 10 == 0) {
                lists.schedules.push_back(
                    *ReadAgentSchedule(id + "~D~0 1 2 3 4 5 6~08:00:00~09:00:00~5~x~*"));
            }
            lists.schedules.push_back(
                *ReadAgentSchedule(std::to_string(n + i) + "~D~0 1 2 3 4 5 6~08:00:00~18:00:00~60~x~*"));
            if (i % 2 == 0) {
                TodayEntry e;
                e.job.jobId = id;
                e.start = "13:00:00";
                e.status = "Successful";
                e.nextRun = "140000";
                previous.push_back(e);
            }
        }
        TodayEntry gone;
        gone.job.jobId = "deleted";
        gone.status = "Running";
        previous.push_back(gone);
        const long long before = KeyComparisons();
        today = BuildTodaysList(lists, Day(2024, 5, 15), previous, true);
        return KeyComparisons() - before;
    };
    std::vector<TodayEntry> today;
    const long long small = build(500, today);
    const long long large = build(2000, today);
    EXPECT_LE(large, small * 5) << small << " comparisons for 500 jobs, " << large << " for 2000";
    ASSERT_EQ(today.size(), 2001u);
    for (int i = 0; i < 2000; ++i) {
        const TodayEntry& e = today[i];
        ASSERT_EQ(e.job.jobId, std::to_string(i + 1));
        EXPECT_EQ(e.schedule.startText, "12:00:00") << e.job.jobId;
        EXPECT_EQ(e.start, i % 2 == 1 ? "13:00:00" : "12:00:00") << e.job.jobId;
        EXPECT_EQ(e.status, i % 2 == 1 ? "Successful" : "waiting") << e.job.jobId;
        EXPECT_EQ(e.nextRun, i % 2 == 1 ? "140000" : "120000") << e.job.jobId;
        EXPECT_FALSE(e.boardOnly);
    }
    EXPECT_EQ(today.back().job.jobId, "deleted");
    EXPECT_TRUE(today.back().boardOnly);
}
