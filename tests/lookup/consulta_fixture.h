// Lookup tests on the demo database: the program-wide lookup object starts and ends each test
// in its initial state.
#pragma once

#include "lookup/lib_clscons3.h"
#include "tests/db/db_fixture.h"

class ConsultaDemoTest : public testdb::DemoTest
{
protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        resetConsulta();
    }
    void TearDown() override
    {
        resetConsulta();
        DemoTest::TearDown();
    }
};
