#pragma once
// Every syntax-tree node class.
#include "engine/access/sql/sql_command.h"
#include "engine/access/sql/sql_condition_tree.h"
#include "engine/access/sql/sql_ddl_tree.h"
#include "engine/access/sql/sql_dml_tree.h"
#include "engine/access/sql/sql_expression_tree.h"
#include "engine/access/sql/sql_query_tree.h"
#include "engine/access/sql/sql_column_type.h"
