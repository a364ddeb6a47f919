#pragma once
#include <QString>

class TestDb;

// Fills every list of the client with about `rows` rows, awkward cases included
// (tests/support/listfixture.sql), and analyzes the tables.
void fillLists(TestDb &db, int rows);
