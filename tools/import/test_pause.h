#pragma once

// A pause of the tool at a named moment, for the tests alone: in a build with the tests
// (VELTRA_TESTS), VELTRA_IMPORT_TEST_PAUSE="POINT FIFO" makes the tool, at the point named
// POINT, open the FIFO and read it to its end. Opening it for writing tells a test that the tool
// is there; closing it lets the tool go on. In any other build this does nothing and reads no
// environment. The points: "committing" (the files written, none renamed yet), "renamed" (the
// last file of the scene renamed into place), both with the ending signals held off, and
// "reporting" (before the summary is printed).
void PauseForTests(const char* point);
