// The game's object types: the WAD builder reads the slots from here.
#define OBJECT_VERSION 1

enum object_types {
	WALKER,
	SPARKS,
	NUM_OBJECT_TYPES
};

enum static_types {
	STATUE
};
