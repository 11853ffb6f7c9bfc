#include "winsys/requesters.h"

REQUESTER_STATE requester_state;

void reset_requester_state() {}
REQUESTER* open_requester(REQUESTER*) { return nullptr; }
void close_requester(REQUESTER*) {}
void requester_step(REQUESTER*) {}
int okay_request(void*) { request_code = 1; return 1; }
int cancel_request(void*) { request_code = 2; return 0; }
int close_request(void*) { request_code = 3; return 0; }
int system_request(const char*, int, int, int) { return 0; }
void system_request_size(const char*, int*, int*) {}
void clear_list() {}
void add_list_item(const char*, sint32) {}
int list_request(const char*, int) { return -2; }
void box_script_answer(int a) { requester_state.box_answers.push_back(a); }
const std::vector<std::string>& box_log() { return requester_state.box_texts; }
void clear_box_log() { requester_state.box_texts.clear(); }
