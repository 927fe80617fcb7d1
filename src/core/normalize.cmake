# Unicode rules, text forms and the normalisation of labels, periods and numbers.
list(APPEND BRIVANO_CORE_SOURCES unicode.cpp text_form.cpp normalize.cpp)
