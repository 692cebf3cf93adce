#pragma once

// Stands in for the JSON configuration until the frame's own lands: nothing is read.
class JsonUtil
{
public:
    static void init() {}
};
