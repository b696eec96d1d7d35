// What the running job could not do: every registry write that did not take
// effect, every key or value it meant to remove that stays, every link or
// template it could not make or remove. A job ends as done only while this
// stays where it was when the job began.
#pragma once

namespace shortfall {

// One more thing the job could not do.
void Count();
// How many so far in this process; jobs compare it before and after.
int Read();

}  // namespace shortfall
