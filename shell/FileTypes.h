#pragma once
// Registration of the program as the handler of its file types.

void RegisterAllFileTypes();
