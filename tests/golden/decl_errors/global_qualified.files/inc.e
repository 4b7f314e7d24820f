global type t(integer x)
    return 1
end type
